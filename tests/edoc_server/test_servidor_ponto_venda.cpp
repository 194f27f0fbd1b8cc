#include "edoc_core/pdv/ponto_venda.h"
#include "edoc_core/pdv/status_pdv.h"
#include "platform/desktop/shell.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QTextEdit>

namespace {

class PontoVendaServidorTest : public ServidorTest
{
protected:
    PontoVendaServidorTest()
    {
        exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_PORTA = (SELECT MAX(EDOC_PORTA) FROM MERVA_NFE.PARAMETROS)"));
        exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'E'"));
    }
};

// The host's point-of-sale screens use the server-mode form without showing it.
TEST_F(PontoVendaServidorTest, ACouponGoesThroughTheFormsClientWithoutShowingIt)
{
    desktop::RecordingShell shell; // the printed PDFs are not opened on the desktop
    TF_eDoc& f = gerenciador();
    f.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    f.exibirLog(QStringLiteral("linha anterior"));
    TFormaEmissaoPDV normal;
    normal.codigo = 1;
    normal.descricao = QStringLiteral("Normal");
    EXPECT_TRUE(f.pontoVenda().EnviarNFCe(3, nullptr, normal, TTipoEnvioNFCe::TeNFCE));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString(),
              QStringLiteral("A"));
    // The server answered its authorisation on the machine's clock; the coupon keeps it on the
    // clock of the state its key names, as the authority writes it.
    const QString fuso = valor(QStringLiteral("SELECT E.FUSO_HORARIO FROM MERVA_PDV.CUPOM C JOIN MERVA_MAT.ESTADO E "
                                              "ON E.CODIGO_ORGAO_SEFAZ = TO_NUMBER(SUBSTR(C.CHAVE_ACESSO, 1, 2)) "
                                              "WHERE C.ID_CUPOM = 3"))
                             .toString();
    ASSERT_FALSE(fuso.isEmpty());
    const int segundos = (fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60) *
                         (fuso.startsWith(QLatin1Char('-')) ? -1 : 1);
    const QDateTime agoraNoEstado = QDateTime::currentDateTime().toOffsetFromUtc(segundos);
    const QDateTime autorizacao =
        valor(QStringLiteral("SELECT DATA_AUTORIZACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toDateTime();
    EXPECT_LT(qAbs(QDateTime(agoraNoEstado.date(), agoraNoEstado.time()).secsTo(autorizacao)), 300)
        << autorizacao.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(pedidos(QStringLiteral("nfce/envia")).size(), 1);
    // An NFC-e leaves the form's log alone; a point-of-sale NF-e starts on an empty one.
    EXPECT_TRUE(
        controle<QTextEdit>(f, "RichProgresso")->toPlainText().contains(QStringLiteral("linha anterior")));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET NUMERO_DOCUMENTO = 7001 WHERE ID_CUPOM = 4"));
    f.pontoVenda().EnviarNFCe(4, nullptr, normal, TTipoEnvioNFCe::TeNFE);
    EXPECT_FALSE(
        controle<QTextEdit>(f, "RichProgresso")->toPlainText().contains(QStringLiteral("linha anterior")));

    SetarModoManagerNFCe(f.clienteManager(), QStringLiteral("9"));
    EXPECT_EQ(pedidos(QStringLiteral("nfce/modo")).last().valorConsulta(QStringLiteral("modo")), QStringLiteral("10"));
}

} // namespace
