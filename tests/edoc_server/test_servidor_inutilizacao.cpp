#include "edoc_companions/U_Inutilizacao_eDoc.h"
#include "edoc_core/inutilizacao_edoc.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/net/form_encoding.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"
#include "servidor_fixture.h"

#include <QLineEdit>

namespace {

TEST(InutilizacaoEdoc, TheTypedRangeIsCheckedInOrder)
{
    const QString motivo15 = QStringLiteral("Numero pulado 1"); // 15 characters
    struct Caso
    {
        FaixaInutilizacao faixa;
        QString mensagem; // empty: accepted
        bool aviso;
    };
    const Caso casos[] = {
        {{QStringLiteral("1"), QString(), QStringLiteral("99"), motivo15}, QStringLiteral("O Campo faixa inicial deve ser preenchido!"), false},
        {{QStringLiteral("1"), QStringLiteral("1"), QString(), motivo15}, QStringLiteral("O Campo faixa final deve ser preenchido!"), false},
        {{QString(), QStringLiteral("1"), QStringLiteral("2"), motivo15}, QStringLiteral("O Campo Série deve ser preenchido!"), false},
        {{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("99"), motivo15},
         QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!"), true},
        {{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("100"), motivo15}, QString(), false},
        {{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("100"), motivo15.left(14)},
         QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"), false},
        {{QStringLiteral("1"), QStringLiteral("abc"), QStringLiteral("100"), motivo15},
         QStringLiteral("As faixas devem ser números inteiros maiores que zero!"), false},
    };
    for (const Caso& caso : casos) {
        const auto recusa = verificarFaixaInutilizacao(caso.faixa);
        if (caso.mensagem.isEmpty()) {
            EXPECT_FALSE(recusa.has_value()) << recusa->mensagem.toStdString();
            continue;
        }
        ASSERT_TRUE(recusa.has_value()) << caso.mensagem.toStdString();
        EXPECT_EQ(recusa->mensagem, caso.mensagem);
        EXPECT_EQ(recusa->aviso, caso.aviso);
    }
}

TEST(InutilizacaoEdoc, TheReplyIsAcceptedOnlyWithItsCodeAndProtocol)
{
    const auto erro = [](const QString& retorno) {
        try {
            validaExceptionInutilizacao(retorno);
        } catch (const std::exception& e) {
            return platform::messageOf(e);
        }
        return QStringLiteral("<aceita>");
    };
    EXPECT_EQ(erro(QStringLiteral("123|102|102,Inutilizacao de numero homologado")), QStringLiteral("<aceita>"));
    // A rejection in any letter case is an error even beside the granted code.
    EXPECT_EQ(erro(QStringLiteral("123|102|x,Rejeicao, faixa ja usada")), QStringLiteral("faixa ja usada"));
    EXPECT_EQ(erro(QStringLiteral("EXCEPTION|102|EspdMan,falha")), QStringLiteral("falha"));
    EXPECT_EQ(erro(QStringLiteral("123|241|Um numero ja foi utilizado")), QStringLiteral("123|241|Um numero ja foi utilizado"));

    const RetornoInutilizacao r = lerRetornoInutilizacaoServidor(QStringLiteral(" 135260000001|102|102,Inutilizacao de numero homologado "));
    EXPECT_EQ(r.protocolo, QStringLiteral("135260000001"));
    EXPECT_EQ(r.mensagem, QStringLiteral("Inutilizacao de numero homologado"));
    // Without a protocol nothing may be stored.
    EXPECT_THROW(lerRetornoInutilizacaoServidor(QStringLiteral("|102|102,Inutilizacao de numero homologado")),
                 platform::Error);
}

class InutilizacaoTest : public ServidorTest
{
protected:
    InutilizacaoTest()
    {
        exec(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(2); END;"));
        exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET SERIE_NFSE = '7' WHERE CODIGO_EMPRESA = 2"));
    }
    ~InutilizacaoTest() override { registrarInutilizacaoKitNFe(nullptr); }

    void digita(TF_Inutilizacao_eDoc& d, const QString& serie, const QString& ini, const QString& fim,
                const QString& motivo)
    {
        for (auto [e, t] : {std::pair{d.DBEdit1, serie}, {d.DBEdit2, ini}, {d.DBEdit3, fim}, {d.DBEdit4, motivo}}) {
            e->setText(t);
            Q_EMIT e->textEdited(t);
        }
    }
    int guardadas() { return valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.INUTILIZACAO_NFE")).toInt(); }
};

TEST_F(InutilizacaoTest, AnNFSeRangeGoesToTheServerInItsFieldOrderAndIsListedFirst)
{
    TF_Inutilizacao_eDoc::setarTipoInutilizacao(1);
    TF_Inutilizacao_eDoc d;
    modals.answer([&](QDialog&) {
        digita(d, QStringLiteral("7"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("Numero pulado 1"));
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        d.B_Grava->click();
        return int(QDialog::Accepted);
    });
    ui::showModal(d);
    const auto pedidos = this->pedidos(QStringLiteral("nfse/inutiliza"));
    ASSERT_EQ(pedidos.size(), 1);
    QStringList nomes;
    for (const auto& [nome, valor] : net::formDecodeFields(pedidos.first().corpo))
        nomes << nome;
    EXPECT_EQ(nomes, (QStringList{"Grupo", "CNPJ", "Ano", "Serie", "NFIni", "NFFin", "Justificativa"}));
    EXPECT_TRUE(this->pedidos(QStringLiteral("nfe/inutiliza")).isEmpty());
    EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Inutilizacao de numero homologado"));
    // Stored with its protocol, shown first, the entry panel empty again.
    EXPECT_EQ(guardadas(), 1);
    ASSERT_EQ(d.Q_Inutilizacoes->recordCount(), 1);
    EXPECT_EQ(d.Q_Inutilizacoes->fieldByName(QStringLiteral("NUMERO_PROTOCOLO")).asString(),
              TF_Inutilizacao_eDoc::protocolo());
    EXPECT_FALSE(TF_Inutilizacao_eDoc::protocolo().isEmpty());
    EXPECT_EQ(d.Q_Inutilizacoes->fieldByName(QStringLiteral("INDICADOR_OPERACAO")).asInteger(), 1);
    EXPECT_TRUE(d.DBEdit2->text().isEmpty());

    // The same range again: the server's rejection is shown and nothing more is stored.
    digita(d, QStringLiteral("7"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("Numero pulado 1"));
    dialogs.answer(ui::Button::Ok);
    d.inutiliza();
    EXPECT_TRUE(mensagens().last().contains(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r")));
    EXPECT_EQ(guardadas(), 1);
    EXPECT_EQ(d.DBEdit2->text(), QStringLiteral("100"));
}

TEST_F(InutilizacaoTest, AnNFeRangeOfAKitCompanyGoesThroughTheKitOrIsRefused)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET MENSAGEIRO = 'K' WHERE CODIGO_EMPRESA = 2"));
    TF_Inutilizacao_eDoc::setarTipoInutilizacao(0);
    TF_Inutilizacao_eDoc d;
    d.cmbOperacao->setCurrentIndex(0);
    digita(d, QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("Faixa nunca usada"));
    // The combo changed after the first entry does not change the range being typed.
    d.cmbOperacao->setCurrentIndex(1);
    dialogs.answer(ui::Button::Ok);
    d.inutiliza();
    EXPECT_TRUE(mensagens().last().contains(QStringLiteral("(kit) não está aberto")));
    EXPECT_EQ(guardadas(), 0);

    struct KitGravado : IInutilizacaoKitNFe
    {
        QStringList argumentos;
        TRetornoManager InutilizarNFe(const QString& ano, const QString& cnpj, const QString& modelo, const QString& serie,
                                      const QString& ini, const QString& fim, const QString& just) override
        {
            argumentos = {ano, cnpj, modelo, serie, ini, fim, just};
            TRetornoManager r;
            r.codigoRetorno = QStringLiteral("102");
            r.descricaoRetorno = QStringLiteral("Inutilizacao de numero homologado");
            r.protocolo = QStringLiteral("135260000077");
            r.XML = QStringList{QStringLiteral("<retInutNFe/>")};
            return r;
        }
    } kit;
    registrarInutilizacaoKitNFe(&kit);
    dialogs.answer(ui::Button::Ok);
    d.inutiliza();
    EXPECT_EQ(kit.argumentos.mid(1), (QStringList{kCnpj, "55", "2", "10", "12", "Faixa nunca usada"}));
    EXPECT_EQ(mensagens().last(), QStringLiteral("informação: 102 - Inutilizacao de numero homologado"));
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_PROTOCOLO || ' ' || INDICADOR_OPERACAO || ' ' || XML "
                                   "FROM MERVA_MAT.INUTILIZACAO_NFE"))
                  .toString(),
              QStringLiteral("135260000077 0 <retInutNFe/>"));
    EXPECT_TRUE(pedidos(QStringLiteral("inutiliza")).isEmpty());
}

} // namespace
