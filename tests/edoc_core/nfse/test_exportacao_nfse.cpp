#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/nfse/exportacao_nfse.h"
#include "manager_fixture.h"
#include "painel_gravado.h"
#include "platform/core/error.h"
#include "platform/db/query.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using standin::RequisicaoGravada;

// One authorised service invoice of company 1 exported through the fiscal-document server.
class ExportacaoNFSeTest : public ManagerTest
{
protected:
    ExportacaoNFSeTest()
    {
        cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
        // The request is filled from this row: 10/12/2026 comes back as both ends of the date
        // range and 501 as both ends of the number range, and 501 also names the file.
        exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                            "NUMERO_DOCUMENTO, DATA_EMISSAO, CODIGO_EMPRESA) "
                            "VALUES (9001, 1, 'A', 1, 501, TO_DATE('10/12/2026', 'DD/MM/YYYY'), 1)"));
    }

    // The CNPJ is given with its punctuation on purpose: the request is expected to carry the
    // digits alone, 47382915000172.
    void exportar() { exportarXmlNFSe(cliente, painel, {QStringLiteral("Curitiba"), QStringLiteral("47.382.915/0001-72")}, 9001, pasta.path()); }

    QList<RequisicaoGravada> exportacoes()
    {
        QList<RequisicaoGravada> lista;
        for (const RequisicaoGravada& r : servidor().http().requisicoes())
            if (r.caminho().endsWith(QStringLiteral("/nfse/exportaxml"), Qt::CaseInsensitive))
                lista << r;
        return lista;
    }

    ClienteManagerEdoc cliente;
    PainelGravado painel;
    // The folder is removed together with the fixture, so each test starts with an empty one.
    QTemporaryDir pasta;
};

TEST_F(ExportacaoNFSeTest, TheInvoicesOwnDateAndNumberAreAskedAndTheServersFileIsKept)
{
    exportar();

    const QList<RequisicaoGravada> pedidos = exportacoes();
    ASSERT_EQ(pedidos.size(), 1);
    const RequisicaoGravada& r = pedidos.first();
    // Only the first entry spells out std::pair; that fixes the element type of the list, and the
    // plain braces after it convert to the same type.
    for (const auto& [campo, esperado] :
         {std::pair{"DtInicial", "10/12/2026"}, {"DtFinal", "10/12/2026"}, {"NInicial", "501"}, {"NFinal", "501"},
          {"Tipo", "EMISSAO"}, {"NomeCidade", "Curitiba"}, {"URL", "1"}, {"CNPJ", "47382915000172"}})
        EXPECT_EQ(r.valorCorpo(QLatin1String(campo)), QLatin1String(esperado)) << campo;

    QFile arquivo(QDir(pasta.path()).filePath(QStringLiteral("501.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray conteudo = arquivo.readAll();
    EXPECT_TRUE(conteudo.startsWith("<?xml")) << conteudo.toStdString();
    EXPECT_TRUE(conteudo.contains("<Notas>"));
    // The listing must hold this one name, so a partial or temporary file left beside it would
    // fail the test.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("501.xml")});
}

TEST_F(ExportacaoNFSeTest, ALinkToAnotherHostIsRefusedAndNothingIsWritten)
{
    standin::RespostaHttp outro = standin::RespostaHttp::texto(QStringLiteral("http://arquivos.exemplo.com/501.xml"));
    // Scripted before the export runs, so that this link is the answer it receives.
    servidor().http().roteirizar({.caminho = QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"), .resposta = outro});
    // A file kept from an earlier export stays as it was.
    QFile anterior(QDir(pasta.path()).filePath(QStringLiteral("501.xml")));
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write("<anterior/>");
    anterior.close();

    // FAIL records the failure and returns from the test without throwing platform::Error, so the
    // handler below can't hide an export that went through.
    try {
        exportar();
        FAIL() << "a link to another host was followed";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(platform::messageOf(e).startsWith(QStringLiteral("Problemas ao exportar XML!\r")));
        EXPECT_TRUE(platform::messageOf(e).contains(QStringLiteral("não pertence ao servidor")));
    }
    // Reading the old content back shows that the file was neither truncated nor replaced before
    // the link was refused.
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("<anterior/>"));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("501.xml")});
}

} // namespace
