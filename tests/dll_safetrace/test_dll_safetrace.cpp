#include "platform/core/windows1252.h"
#include "standin/services/rastreabilidade/rastreabilidade.h"

#include <QByteArray>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using EnvioXML = const char* (*)(const char*, const char*, const char*, const char*);

// One order with one origin record and one box, as the export writes it (Windows-1252).
QString documentoValido()
{
    return QStringLiteral(
        "<?xml version=\"1.0\"?>\r\n<pedido><tipoProteina>BOVINOS DE CORTE</tipoProteina><numeroPedido>6051"
        "</numeroPedido><emailRetorno>qualidade@frigo.com.br</emailRetorno><sifFrigorifico>4512</sifFrigorifico>"
        "<siglaWebService>SAFETRACE</siglaWebService><entradas><entrada><codigoArquivo>1</codigoArquivo>"
        "<numeroPedido>701</numeroPedido><dataAbate>2025-03-04 08:00:00 UTC</dataAbate><loteAbate>7</loteAbate>"
        "<sequencialAbateLote>12</sequencialAbateLote><sexo>M</sexo><idBanda>1</idBanda><qtdeDentes>4</qtdeDentes>"
        "<acabamento>Mediano</acabamento><pesoCarcacaQuente>132.400</pesoCarcacaQuente><dataDesossa>2025-03-05 "
        "05:00:00 UTC</dataDesossa><loteDesossa>8011</loteDesossa><nomeQuarto>Dianteiro</nomeQuarto>"
        "<sifFrigorifico>4512</sifFrigorifico><razaosocialFrigorifico>Frigorífico Teste</razaosocialFrigorifico>"
        "<cnpjFrigorifico>52837461000117</cnpjFrigorifico><ufFrigorifico>PR</ufFrigorifico><municipioFrigorifico>"
        "Curitiba</municipioFrigorifico><nomePropriedade>Sítio São João</nomePropriedade><razaoSocialPropriedade>"
        "João Batista Moreira</razaoSocialPropriedade><cnpjPropriedade>48201573617</cnpjPropriedade><ufPropriedade>PR"
        "</ufPropriedade><nirfPropriedade>1234567</nirfPropriedade><municipioPropriedade>Ponta Grossa"
        "</municipioPropriedade><latitudePropriedade>-25.09</latitudePropriedade><longitudePropriedade>-50.16"
        "</longitudePropriedade><CAR>PR-4119905</CAR><codPropriedade>31</codPropriedade><nfPropriedade>5521"
        "</nfPropriedade><GTA>PR-0123456</GTA><sifDesossa>4512</sifDesossa></entrada></entradas><caixas><caixa>"
        "<codigoArquivo>2</codigoArquivo><numeroPedido>6051</numeroPedido><codigoProduto>7891234551012"
        "</codigoProduto><nomeProduto>CONTRAFILÉ BOVINO RESFRIA</nomeProduto><pesoLiquidoProduto>24.600"
        "</pesoLiquidoProduto><idCaixa>000000605100001</idCaixa><dataDesossa>2025-03-05 06:30:00 UTC</dataDesossa>"
        "<loteDesossa><inter>2025-03-04 UTC</inter></loteDesossa><sifFrigorifico>4512</sifFrigorifico><numeroNota>"
        "88101</numeroNota><palete>PL1</palete><cnpjDestino>1234567000195</cnpjDestino></caixa></caixas></pedido>");
}

class BibliotecaSafeTrace : public ::testing::Test
{
protected:
    BibliotecaSafeTrace()
    {
        m_servico.iniciar();
        m_servico.setConta(QStringLiteral("frigo-st"), QStringLiteral("segredo-çst"));
        m_biblioteca = dlopen(MDFE_DLL_SAFETRACE, RTLD_NOW | RTLD_LOCAL);
        if (m_biblioteca)
            m_envioXML = reinterpret_cast<EnvioXML>(dlsym(m_biblioteca, "envioXML"));
    }
    ~BibliotecaSafeTrace() override
    {
        if (m_biblioteca)
            dlclose(m_biblioteca);
    }

    // The reply, copied as the export copies it.
    QByteArray enviar(const QString& documento, const QString& senha = QStringLiteral("segredo-çst"),
                      const QString& endereco = QString())
    {
        const QByteArray url = platform::paraWindows1252(endereco.isNull() ? m_servico.urlServico() : endereco);
        return QByteArray(m_envioXML(url.constData(), platform::paraWindows1252(documento).constData(), "frigo-st",
                                     platform::paraWindows1252(senha).constData()));
    }

    standin::RastreabilidadeStandin m_servico;
    void* m_biblioteca = nullptr;
    EnvioXML m_envioXML = nullptr;
};

TEST_F(BibliotecaSafeTrace, PostsTheDocumentAsGivenAndAnswersTheServicesReply)
{
    ASSERT_NE(m_envioXML, nullptr) << dlerror();
    EXPECT_EQ(enviar(documentoValido()), "Pedido 6051 recebido. Protocolo ST00000001.");

    ASSERT_EQ(m_servico.recebidos().size(), 1);
    const standin::PedidoRastreabilidade recebido = m_servico.recebidos().at(0);
    EXPECT_EQ(recebido.bytes, platform::paraWindows1252(documentoValido())); // byte for byte
    EXPECT_TRUE(recebido.bytes.contains("CONTRAFIL\xC9"));
    EXPECT_EQ(recebido.usuario, QStringLiteral("frigo-st"));
    const standin::RequisicaoGravada r = m_servico.http().requisicoes().at(0);
    EXPECT_EQ(r.metodo, "POST");
    EXPECT_EQ(r.cabecalho("Content-Type"), "application/xml; charset=windows-1252");
    // The password in the account's code page, as the caller handed it.
    EXPECT_EQ(r.cabecalho("Authorization"), "Basic " + QByteArray("frigo-st:segredo-\xE7st").toBase64());
}

TEST_F(BibliotecaSafeTrace, EveryFailureIsAReplyThatSaysFalha)
{
    ASSERT_NE(m_envioXML, nullptr) << dlerror();
    const QString valido = documentoValido();
    const auto trocar = [&](const char* de, const char* para) {
        QString d = valido;
        d.replace(QString::fromUtf8(de), QString::fromUtf8(para));
        return d;
    };
    const struct
    {
        const char* nome;
        QString documento;
        QString senha;
        QString endereco;
        const char* resposta; // the reply's beginning
    } casos[] = {
        {"wrong password", valido, QStringLiteral("outra"), {}, "FALHA: usuário ou senha inválidos."},
        {"not well formed", trocar("</caixas>", ""), {}, {}, "FALHA: XML mal formado: "},
        {"another document", QStringLiteral("<?xml version=\"1.0\"?>\r\n<pedidos/>"), {}, {},
         "FALHA: o documento não é um pedido (elemento raiz \"pedidos\")."},
        {"no boxes", trocar("<caixas><caixa>", "<caixas><x>").replace(QStringLiteral("</caixa></caixas>"), QStringLiteral("</x></caixas>")),
         {}, {}, "FALHA: pedido 6051: nenhuma caixa informada."},
        {"no origin", trocar("<entradas><entrada>", "<entradas><x>").replace(QStringLiteral("</entrada></entradas>"), QStringLiteral("</x></entradas>")),
         {}, {}, "FALHA: pedido 6051: nenhuma entrada de origem informada para as caixas."},
        {"weight mask", trocar("<pesoLiquidoProduto>24.600", "<pesoLiquidoProduto>24,600"), {}, {},
         "FALHA: caixa 1 do pedido 6051: pesoLiquidoProduto \"24,600\" inválido"},
        {"empty GTA", trocar("<GTA>PR-0123456</GTA>", "<GTA></GTA>"), {}, {},
         "FALHA: entrada 1 do pedido 6051: GTA \"\" inválido (obrigatório)."},
        {"missing field", trocar("<sifDesossa>4512</sifDesossa>", ""), {}, {},
         "FALHA: entrada 1 do pedido 6051: falta o campo sifDesossa."},
        {"bad date", trocar("2025-03-04 08:00:00 UTC", "04/03/2025 08:00"), {}, {},
         "FALHA: entrada 1 do pedido 6051: dataAbate \"04/03/2025 08:00\" inválido"},
        {"another box's order", trocar("<codigoArquivo>2</codigoArquivo><numeroPedido>6051",
                                       "<codigoArquivo>2</codigoArquivo><numeroPedido>6052"),
         {}, {}, "FALHA: caixa 1 do pedido 6051: numeroPedido \"6052\" não é o do pedido."},
        {"wrong tag", trocar(">SAFETRACE<", ">OUTRO<"), {}, {}, "FALHA: pedido 6051: siglaWebService deve ser SAFETRACE."},
        {"empty document", QString(), {}, {}, "FALHA: documento vazio"},
        {"not an http address", valido, {}, QStringLiteral("ftp://127.0.0.1/x"), "FALHA: endereço do serviço"},
        {"another resource", valido, {}, m_servico.http().urlBase() + QStringLiteral("/outro"),
         "FALHA: recurso /outro não encontrado."},
    };
    for (const auto& c : casos) {
        const QByteArray resposta = enviar(c.documento, c.senha.isNull() ? QStringLiteral("segredo-çst") : c.senha,
                                           c.endereco);
        EXPECT_TRUE(platform::deWindows1252(resposta).startsWith(QString::fromUtf8(c.resposta)))
            << c.nome << ": " << resposta.toStdString();
    }
    EXPECT_TRUE(m_servico.recebidos().isEmpty());
}

TEST_F(BibliotecaSafeTrace, RepliesThatAreNotTheServicesOwnAreFailures)
{
    ASSERT_NE(m_envioXML, nullptr) << dlerror();
    const auto roteiro = [&](int status, const QByteArray& tipo, const QByteArray& corpo) {
        standin::Roteiro r;
        r.metodo = "POST";
        r.caminho = QStringLiteral("/rastreabilidade/pedidos");
        r.resposta = standin::RespostaHttp::binario(corpo, tipo, status);
        m_servico.http().roteirizar(r);
    };
    // Some other server's page at that address is no acceptance.
    roteiro(200, "text/html", "<html>ok</html>");
    EXPECT_TRUE(enviar(documentoValido()).startsWith("FALHA: resposta inesperada de http://127.0.0.1:"));
    roteiro(200, "text/plain", "");
    EXPECT_TRUE(enviar(documentoValido()).startsWith("FALHA: resposta inesperada"));
    // An error status without the service's word.
    roteiro(503, "text/plain", "Servidor em manutenção");
    const QByteArray indisponivel = enviar(documentoValido());
    EXPECT_TRUE(indisponivel.startsWith("FALHA: ") && indisponivel.contains("HTTP 503")) << indisponivel.toStdString();
    // A reply in UTF-8 reaches the caller in its code page.
    roteiro(200, "text/plain; charset=utf-8", QStringLiteral("Recebido às 10h").toUtf8());
    EXPECT_EQ(enviar(documentoValido()), "Recebido \xE0s 10h");

    // Nothing listens.
    const QString endereco = m_servico.urlServico();
    m_servico.parar();
    const QByteArray recusada = enviar(documentoValido(), QStringLiteral("segredo-çst"), endereco);
    EXPECT_TRUE(recusada.startsWith(platform::paraWindows1252(QStringLiteral("FALHA: Falha de comunicação com ") + endereco)))
        << recusada.toStdString();
    EXPECT_FALSE(recusada.contains("segredo")); // the account is never in a reply

    // Null texts are empty ones.
    EXPECT_TRUE(platform::deWindows1252(m_envioXML(nullptr, nullptr, nullptr, nullptr))
                    .startsWith(QStringLiteral("FALHA: endereço do serviço")));
}

} // namespace
