#include "edoc_core/cliente_manager_edoc.h"
#include "manager_fixture.h"
#include "platform/db/database.h"
#include "platform/net/http_client.h"
#include "support/certificado_local.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

using standin::RequisicaoGravada;

const QString kStatus = QStringLiteral("/ManagerAPIWeb/nfe/status");

class ClienteManagerTest : public ManagerTest
{
protected:
    // Loads company 1's settings into the shared client and returns it. Tests that need another
    // delimiter, password or address for this company update its row before they call this.
    ClienteManagerEdoc& clienteEmpresa1()
    {
        cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
        return cliente;
    }
    // Gives the latest request the server recorded. It needs at least one request to have been
    // made, since last() must not be called on an empty list.
    RequisicaoGravada ultima() { return servidor().http().requisicoes().last(); }
    // Builds the lines of a small document for the given key. The recipient's name contains "&",
    // ";" and an accented letter, characters that would damage a form body if they were sent
    // without encoding.
    QStringList tx2(const QString& chaveNota, const QString& extra = {}) const
    {
        return {QStringLiteral("NumLote=12"), QStringLiteral("Formato=tx2"), QStringLiteral("INCLUIR"),
                QStringLiteral("ID_A03=NFe") + chaveNota, QStringLiteral("xNome_E04=Comércio & Cia; ltda") + extra,
                QStringLiteral("SALVAR")};
    }

    ClienteManagerEdoc cliente;
};

TEST_F(ClienteManagerTest, TheKitModeSettingsReachTheServerWithTheLoginCookieEscaped)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_SENHA = :s WHERE CODIGO_EMPRESA = 1"),
         {{"s", QStringLiteral("a&b;c=d %ç")}});
    // The server has to know the account with the same unusual password, otherwise the status
    // request below could not show that the cookie is decoded back to it.
    servidor().adicionarConta(
        {QStringLiteral("47382915000172"), QStringLiteral("demo"), QStringLiteral("mdfe"), QStringLiteral("a&b;c=d %ç")});

    clienteEmpresa1();
    EXPECT_EQ(cliente.ServerURL(), servidor().urlBase());
    EXPECT_EQ(cliente.delimitador(), QStringLiteral("|"));
    EXPECT_TRUE(cliente.get(kStatus).startsWith(QLatin1String("AMBIENTE=Homologacao|")));

    const RequisicaoGravada r = ultima();
    EXPECT_EQ(r.metodo, "GET");
    EXPECT_EQ(r.alvo, kStatus.toUtf8());
    // The separators of the cookie stay as they are and only the password's own characters are
    // escaped: "&" becomes %26, ";" becomes %3B, "=" becomes %3D, the blank %20, "%" becomes %25
    // and "ç" its two UTF-8 bytes %C3%A7. A raw "&" or ";" would end the password early.
    EXPECT_EQ(r.cabecalho("Cookie"),
              "ManagerAPIWeb=cnpj=47382915000172&grupo=demo&usuario=mdfe&senha=a%26b%3Bc%3Dd%20%25%C3%A7;");
    EXPECT_EQ(r.cabecalho("Accept"), "*/*");
    EXPECT_EQ(r.cabecalho("Content-Language"), "pt-br");
    EXPECT_TRUE(r.cabecalho("Content-Encoding").isEmpty());

    // A plain password travels as it stands.
    EXPECT_EQ(ClienteManagerEdoc::cookieLogin(QStringLiteral("1"), QStringLiteral("g"), QStringLiteral("u"),
                                              QStringLiteral("Senha-123@x")),
              "ManagerAPIWeb=cnpj=1&grupo=g&usuario=u&senha=Senha-123@x;");
}

TEST_F(ClienteManagerTest, ABlankSettingIsRefusedAndTheServerInUseStays)
{
    // A working configuration is loaded first, so that there is a server in use which the failed
    // loads below could wrongly replace.
    clienteEmpresa1();
    const QString anterior = cliente.ServerURL();
    // Every setting of company 2 blank; repaired one by one, each load reports the next one.
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_HOST = ' ', EDOC_PORTA = NULL, EDOC_GRUPO = ' ', "
                        "EDOC_USUARIO = ' ', EDOC_SENHA = NULL, EDOC_DELIMITADOR = ' ' WHERE CODIGO_EMPRESA = 2"));
    // The order of the rows is the order in which the settings are checked: host, port, group,
    // user, password, delimiter. A single blank and a NULL are both taken as not configured. A new
    // check in the client needs a row here at the matching place.
    const struct
    {
        QString mensagem;
        const char* reparo;
    } passos[] = {
        {QStringLiteral("Atenção! Host não configurado!"), "EDOC_HOST = '127.0.0.1'"},
        {QStringLiteral("Atenção! Porta não configurada!"), "EDOC_PORTA = 9"},
        {QStringLiteral("Atenção! Grupo não configurado!"), "EDOC_GRUPO = 'g'"},
        {QStringLiteral("Atenção! Usuario não configurado!"), "EDOC_USUARIO = 'u'"},
        {QStringLiteral("Atenção! Senha não configurada!"), "EDOC_SENHA = 's'"},
        {QStringLiteral("Atenção! Delimitador não configurado!"), "EDOC_DELIMITADOR = ';'"},
    };
    for (const auto& passo : passos) {
        try {
            // The load asks for the origin oePDV, and the checks after it expect the old origin as
            // well as the old address. A refused load must therefore change nothing, not even the
            // values that were valid.
            cliente.setarParametrosEDocNFCe(2, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
            ADD_FAILURE() << "sem erro: " << passo.mensagem.toStdString();
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), passo.mensagem);
        }
        EXPECT_EQ(cliente.ServerURL(), anterior);
        EXPECT_EQ(cliente.origemEnvioNota(), TOrigemEnvio_Log::oeGerenciadoreDOC);
        // The repair comes after the failed load, so the next round gets past this setting and
        // stops at the following one. After the sixth repair nothing is blank and the load below
        // succeeds.
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET %1 WHERE CODIGO_EMPRESA = 2")
                 .arg(QString::fromLatin1(passo.reparo)));
    }
    cliente.setarParametrosEDocNFCe(2, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(cliente.ServerURL(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(cliente.delimitador(), QStringLiteral(";"));
    EXPECT_EQ(cliente.origemEnvioNota(), TOrigemEnvio_Log::oePDV);

    // A company without a parameter row keeps the server in use.
    clienteEmpresa1();
    cliente.setarParametrosEDocNFCe(99, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(cliente.ServerURL(), anterior);
    // The address alone does not show whose login is in use. A real request does: its cookie must
    // still carry the CNPJ of company 1.
    cliente.get(kStatus);
    EXPECT_TRUE(ultima().cabecalho("Cookie").contains("cnpj=47382915000172&"));
}

TEST_F(ClienteManagerTest, TheServerModeSetUpReportsANullSettingAndTakesAGivenCnpj)
{
    // The CNPJ given by the caller takes the place of the company's own in the cookie, while the
    // group is still read from the parameter row.
    ASSERT_TRUE(cliente.configurarConexaoManager(1, QStringLiteral("12345678000190")));
    cliente.get(kStatus);
    EXPECT_TRUE(ultima().cabecalho("Cookie").startsWith("ManagerAPIWeb=cnpj=12345678000190&grupo=demo&"));

    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_GRUPO = NULL WHERE CODIGO_EMPRESA = 2"));
    QString erro;
    // This way of loading reports failure by returning false and filling the text, where
    // setarParametrosEDocNFCe throws. The text is a fixed introduction, a carriage return and the
    // same message the other call would raise.
    EXPECT_FALSE(cliente.configurarConexaoManager(2, QVariant(), &erro));
    EXPECT_EQ(erro, QStringLiteral("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro "
                                   "retornado.\rAtenção! Grupo não configurado!"));
    // The failed set up of company 2 leaves the address loaded for company 1 in place.
    EXPECT_EQ(cliente.ServerURL(), servidor().urlBase());
}

TEST_F(ClienteManagerTest, ThePointOfSaleSettingsComeFromItsOwnConnection)
{
    // Registers a second database under the name the client looks for, attached to the connection
    // the fixture already has. The point of sale's settings are thus found in the same test data.
    db::Database pdv(QStringLiteral("DBXConnection"));
    pdv.attachHandle(database.connectionName());
    EXPECT_EQ(aliasConexaoPDV(), QStringLiteral("DBXConnection"));

    // With tcDBE the third argument picks the point of sale. Number 1 has a row, and the status
    // request after it shows that the settings read from there really reach the server.
    cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(cliente.tipoConexao(), TTipoConexao::tcDBE);
    EXPECT_EQ(cliente.origemEnvioNota(), TOrigemEnvio_Log::oePDV);
    EXPECT_TRUE(cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/status")).contains(QLatin1String("NORMAL=107")));

    // An unknown point of sale has no row: nothing changes.
    cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 7, TOrigemEnvio_Log::oeThreadEnvio);
    EXPECT_EQ(cliente.origemEnvioNota(), TOrigemEnvio_Log::oePDV);
}

TEST_F(ClienteManagerTest, AnHttpsAddressIsVerified)
{
    // The certificate is made on the spot in the temporary folder, which needs openssl; without it
    // the test is skipped.
    const CertificadoLocal local = CertificadoLocal::gerar(pastaHost.path());
    if (!local.valido())
        GTEST_SKIP() << "openssl indisponível";
    // The running server is stopped and started again with TLS. Port 0 lets the system choose a
    // free one, so the port returned has to be written into the parameters before the settings are
    // loaded.
    servidor().parar();
    const quint16 porta = servidor().iniciar(0, local.configuracaoServidor());
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_HOST = 'https://127.0.0.1', EDOC_PORTA = :p"),
         {{"p", porta}});
    clienteEmpresa1();
    EXPECT_EQ(cliente.ServerURL(), QStringLiteral("https://127.0.0.1:%1").arg(porta));
    try {
        cliente.get(kStatus);
        FAIL() << "aceitou um certificado sem autoridade";
    } catch (const net::HttpError& e) {
        // The certificate comes from no known authority, so the request must fail, and with the
        // TLS kind, so that callers can tell this from a timeout or an error status.
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Tls);
    }
    // Only the list of authorities changes between the two requests, so the success that follows
    // shows that the missing authority was the reason for the refusal.
    cliente.http().addCaCertificates({local.certificado});
    EXPECT_TRUE(cliente.get(kStatus).startsWith(QLatin1String("AMBIENTE=")));
}

TEST_F(ClienteManagerTest, ASilentServerTimesOutWithoutShowingTheLogin)
{
    configurarIni(QStringLiteral("ManagerEdoc/TempoLimite"), 1);
    // A new client is created after the time limit has been written to the settings, because the
    // fixture's own client already existed before that.
    ClienteManagerEdoc comLimite;
    comLimite.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
    // The answer is held back for 4000 ms, well beyond the configured limit, so the request can
    // only end by timing out.
    servidor().http().roteirizar({.caminho = kStatus, .atrasoMs = 4000});
    QElapsedTimer relogio;
    relogio.start();
    try {
        comLimite.get(kStatus);
        FAIL() << "sem erro";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Timeout);
        // The message names the path, which helps to find the failing call, but must contain
        // neither the login value nor the name of the cookie header.
        EXPECT_TRUE(e.message().contains(kStatus));
        EXPECT_FALSE(e.message().contains(QLatin1String("demo-edoc")));
        EXPECT_FALSE(e.message().contains(QLatin1String("Cookie")));
    }
    // The bound lies below the server's delay of 4000 ms, so staying under it proves that the
    // client gave up and did not wait for the answer.
    EXPECT_LT(relogio.elapsed(), 3000);
}

TEST_F(ClienteManagerTest, DocumentsFieldsAndBlocksAreEncodedOnceAndReadBack)
{
    clienteEmpresa1();
    const QString k = chave(QStringLiteral("55"), 4321);
    const QString resposta = cliente.postDocumento(QStringLiteral("/ManagerAPIWeb/nfe/envia"), tx2(k));
    EXPECT_EQ(resposta, QStringLiteral("OK|Lote 12 recebido"));
    // The lines are joined with CRLF, encoded as one value and placed after the bare field name.
    // Comparing the raw body catches a second encoding, and the decoded value on the next line
    // confirms that the server gets the original text back.
    EXPECT_EQ(ultima().corpo, "arquivo=" + net::formEncode(tx2(k).join(QStringLiteral("\r\n"))));
    EXPECT_EQ(ultima().valorCorpo(QStringLiteral("arquivo")), tx2(k).join(QStringLiteral("\r\n")));

    TRetornoManager r;
    cliente.consultarNFePorChave(k, r, 601, edoc::TipoPagina::NFe);
    // The list of fields fixes the order in which the reply is read later, so adding or moving one
    // also changes the parsing. Commas and the "=" inside the filter are encoded, since they
    // belong to the values and not to the query string.
    EXPECT_EQ(ultima().alvo, "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio%2Cchave%2Ccstat%2Cmotivo"
                             "%2Csituacao%2Cenvemail%2Cemail%2CdtCancelamento%2CdtAutorizacao%2Cnumero%2Cserie"
                             "%2Cnprotcanc&Filtro=chave%3D" +
                                 k.toUtf8());
    // The id is the caller's own number, passed in and copied to the result; the other values come
    // from the server's reply.
    EXPECT_EQ(r.id_documento, 601);
    EXPECT_EQ(r.chaveAcesso, k);
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.descricaoSituacao, QStringLiteral("Autorizada"));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("100"));
    EXPECT_EQ(r.numero_documento, QStringLiteral("4321"));
    EXPECT_FALSE(r.protocolo.isEmpty());

    // A justification cannot add fields of its own.
    cliente.postCampos(QStringLiteral("/ManagerAPIWeb/nfe/cancela"),
                       {{QStringLiteral("ChaveNota"), k},
                        {QStringLiteral("Justificativa"), QStringLiteral("Erro na emissão & CNPJ=1")},
                        {QStringLiteral("CNPJ"), QStringLiteral("47382915000172")},
                        {QStringLiteral("Grupo"), QStringLiteral("demo")}});
    // The text contains "& CNPJ=1". Sent raw, it would end the justification and add a second CNPJ
    // field; encoded, it comes back whole, and the CNPJ read next is still the one given as a
    // field.
    EXPECT_EQ(ultima().valorCorpo(QStringLiteral("Justificativa")), QStringLiteral("Erro na emissão & CNPJ=1"));
    EXPECT_EQ(ultima().valorCorpo(QStringLiteral("CNPJ")), QStringLiteral("47382915000172"));
    EXPECT_EQ(servidor().documento(k)->situacao, QStringLiteral("CANCELADA"));

    const QStringList email{QStringLiteral("EmailDestinatario=compras@cliente.com.br; fiscal@cliente.com.br"),
                            QStringLiteral("ChaveNota=") + k};
    // Here the whole block of lines is the body. It is encoded in one piece, without a field name
    // such as "arquivo=" before it.
    EXPECT_EQ(cliente.postBlocoCodificado(QStringLiteral("/ManagerAPIWeb/nfe/email"), email),
              QStringLiteral("OK|E-mail enviado"));
    EXPECT_EQ(ultima().corpo, net::formEncode(email.join(QStringLiteral("\r\n"))));
    const standin::EventoManager enviado = servidor().eventos().last();
    EXPECT_EQ(enviado.operacao, QStringLiteral("email"));
    // The list of addresses contains a semicolon and a blank, and has to reach the server as a
    // single value.
    EXPECT_EQ(enviado.campos.value(0).second, QStringLiteral("compras@cliente.com.br; fiscal@cliente.com.br"));

    // Query values go encoded; a name alone stays a name.
    cliente.get(QStringLiteral("/ManagerAPIWeb/cte/modo"), {{QStringLiteral("getconfig"), QString()}});
    // A parameter with a null value is written without "=", so the target ends in "getconfig".
    EXPECT_EQ(ultima().alvo, "/ManagerAPIWeb/cte/modo?getconfig");
}

TEST_F(ClienteManagerTest, APrintedDocumentIsDownloadedOnlyFromTheServer)
{
    clienteEmpresa1();
    const QString k = chave(QStringLiteral("55"), 77);
    // The server can only print a document it holds, so the note is sent before its PDF is asked
    // for.
    cliente.postDocumento(QStringLiteral("/ManagerAPIWeb/nfe/envia"), tx2(k));
    // With url set to 1 the reply is the address of the PDF and not its content, and that address
    // is what baixarArquivo needs.
    const QString endereco = cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                         {{QStringLiteral("ChaveNota"), k},
                                          {QStringLiteral("url"), QStringLiteral("1")},
                                          {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}});
    EXPECT_EQ(endereco, servidor().urlBase() + QStringLiteral("/files/") + k + QStringLiteral(".pdf"));
    const QString destino = pastaHost.filePath(k + QStringLiteral(".pdf"));
    cliente.baixarArquivo(endereco, destino);
    QFile pdf(destino);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The first five bytes mark a PDF, which shows that the file itself was saved and not an error
    // page.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));

    // An address on another host raises platform::Error. A missing file on the configured server
    // raises net::HttpError instead, and the check after it makes sure that no empty or partial
    // file stays behind under the target name.
    EXPECT_THROW(cliente.baixarArquivo(QStringLiteral("http://192.0.2.1/files/x.pdf"),
                                       pastaHost.filePath(QStringLiteral("x.pdf"))),
                 platform::Error);
    EXPECT_THROW(cliente.baixarArquivo(servidor().urlBase() + QStringLiteral("/files/nada.pdf"),
                                       pastaHost.filePath(QStringLiteral("nada.pdf"))),
                 net::HttpError);
    EXPECT_FALSE(QFile::exists(pastaHost.filePath(QStringLiteral("nada.pdf"))));
}

TEST_F(ClienteManagerTest, ErrorRepliesRaiseTheServersKindAndMessage)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_DELIMITADOR = ';' WHERE CODIGO_EMPRESA = 1"));
    clienteEmpresa1();
    // The reply is split at the first two delimiters only: the second field is the kind and the
    // rest is the message, so "Exception;Tipo;a;b" gives "Tipo" and "a;b". A reply without
    // delimiters has no kind and is its own message. The last row shows that the word counts
    // wherever it stands, even inside a name in an XML text.
    const struct
    {
        QString resposta;
        QString tipo;
        QString mensagem;
    } casos[] = {
        {QStringLiteral("exception;EspdManNFeHandleNotFoundException;Nota não encontrada"),
         QStringLiteral("EspdManNFeHandleNotFoundException"), QStringLiteral("Nota não encontrada")},
        {QStringLiteral("Exception;Tipo;a;b"), QStringLiteral("Tipo"), QStringLiteral("a;b")},
        {QStringLiteral("EXCEPTION"), QString(), QStringLiteral("EXCEPTION")},
        {QStringLiteral("1;2;<xNome>EXCEPTION LTDA</xNome>"), QStringLiteral("2"),
         QStringLiteral("<xNome>EXCEPTION LTDA</xNome>")},
    };
    for (const auto& caso : casos) {
        // The variant that only answers yes or no must agree with the one that throws, for each of
        // these replies.
        EXPECT_TRUE(cliente.validaExceptionSemRetornarExcecao(caso.resposta));
        try {
            cliente.validaException(caso.resposta);
            ADD_FAILURE() << caso.resposta.toStdString();
        } catch (const ErroManagerEdoc& e) {
            EXPECT_EQ(e.tipo(), caso.tipo);
            EXPECT_EQ(e.mensagemServidor(), caso.mensagem);
            // Without a kind the text still starts with the blank that joins the two.
            EXPECT_EQ(e.message(), caso.tipo + QLatin1Char(' ') + caso.mensagem);
        }
    }
    EXPECT_NO_THROW(cliente.validaException(QStringLiteral("OK;Lote 1 recebido")));
    EXPECT_FALSE(cliente.validaExceptionSemRetornarExcecao(QStringLiteral("OK")));

    // The point of sale's rejection test; a granted disabling (102) is not one.
    const struct
    {
        QString resposta;
        bool recusa;
        QString mensagem;
    } pdv[] = {
        {QStringLiteral("1;EXCEPTION;falhou de vez"), true, QStringLiteral("falhou de vez")},
        {QStringLiteral("1;241;Rejeicao: faixa usada"), true, QStringLiteral("Rejeicao: faixa usada")},
        {QStringLiteral("1;241;REJEIÇÃO: Rejeição da faixa"), true, QStringLiteral("REJEIÇÃO: Rejeição da faixa")},
        {QStringLiteral("1;EXcEPTION;minúsculas"), false, {}},
        {QStringLiteral("135;102;102,Inutilizacao de numero homologado"), false, {}},
    };
    // The third field becomes the message. The spelling of the word matters here: "EXcEPTION"
    // passes, although validaException accepts "exception" and "Exception". The last row holds
    // code 102 and must pass as well.
    for (const auto& caso : pdv) {
        // Both ways out are checked: a reply that should be refused fails the test if nothing is
        // thrown, and one that should pass fails it if something is.
        try {
            cliente.validarRejeicaoPDV(caso.resposta);
            EXPECT_FALSE(caso.recusa) << caso.resposta.toStdString();
        } catch (const platform::Error& e) {
            EXPECT_TRUE(caso.recusa) << caso.resposta.toStdString();
            EXPECT_EQ(e.message(), caso.mensagem);
        }
    }
}

TEST_F(ClienteManagerTest, APointOfSaleConsultReplyIsReadFieldByField)
{
    // A delimiter of two characters shows that the reply is split on the whole of it and not on
    // its first character.
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_DELIMITADOR = '#$' WHERE CODIGO_EMPRESA = 1"));
    clienteEmpresa1();
    const QString k = chave(QStringLiteral("65"), 9);
    TRetornoManager r;
    // The fields come in the order in which the consult asks for them. The eighth, the date of
    // cancellation, and the twelfth, the cancellation protocol, are empty here but must keep their
    // places, or the date of authorisation and the XML would move to the wrong field.
    cliente.interpretarRetornoPDV(QStringLiteral("141000#$%1#$100#$Autorizado o uso#$autorizada#$S#$a@b.c#$#$"
                                                 "05/03/2026 10:00:00#$9#$1#$#$<![CDATA[<nfeProc/>]]>")
                                      .arg(k),
                                  r, 55);
    EXPECT_EQ(r.id_documento, 55);
    EXPECT_EQ(r.protocolo, QStringLiteral("141000"));
    EXPECT_EQ(r.chaveAcesso, k);
    // The check digit is not in the reply; it is the last digit of the key.
    EXPECT_EQ(r.digitoChaveAcesso, k.right(1));
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.descricaoSituacao, QStringLiteral("Autorizada"));
    EXPECT_EQ(r.dataAutorizacao, QStringLiteral("05/03/2026 10:00:00"));
    // This reading keeps the CDATA marks around the XML, while lerRetornoConsultaManager takes
    // them off.
    EXPECT_EQ(r.xmlDestinatario, QStringLiteral("<![CDATA[<nfeProc/>]]>"));

    // Fewer fields than asked: the last takes the rest, the others stay empty.
    cliente.interpretarRetornoPDV(QStringLiteral("1#$K#$204#$Rejeicao"), r, 56);
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Rejeicao"));
    // The same result object was filled by the previous reply, where situacao was "A". Empty
    // values here show that it is reset and keeps nothing from the earlier document.
    EXPECT_TRUE(r.situacao.isEmpty());
    EXPECT_TRUE(r.descricaoSituacao.isEmpty());
    EXPECT_TRUE(r.protocoloCancelamento.isEmpty());

    const struct
    {
        QString situacao;
        QString motivo;
        QString letra;
    } casos[] = {
        {QStringLiteral("cancelada"), QStringLiteral("ok"), QStringLiteral("C")},
        {QStringLiteral("Denegada"), QStringLiteral("Uso denegado"), QStringLiteral("G")},
        {QStringLiteral("INUTILIZADA"), QStringLiteral("x"), QStringLiteral("D")},
        {QStringLiteral("REGISTRADA"), QStringLiteral("x"), QStringLiteral("REGISTRADA")},
        {QStringLiteral("REJEITADA"), QStringLiteral("Existe nfe JA autorizado com esse número"), QStringLiteral("P")},
        {QStringLiteral("REJEITADA"), QStringLiteral("Rejeição: não consta na base de dados da SEFAZ"),
         QStringLiteral("P")},
        {QStringLiteral("RECEBIDA"), QStringLiteral("motivo null"), QStringLiteral("P")},
        {QStringLiteral("AUTORIZADA"), QStringLiteral("motivo NULL"), QStringLiteral("A")},
    };
    // Known words become letters whatever their case: cancelada gives C, Denegada G, INUTILIZADA
    // D. An unknown word such as REGISTRADA is passed on unchanged. The reason can change the
    // outcome: a rejection because the number is already authorised, or because the note is not in
    // the SEFAZ database, gives P and stays pending. RECEBIDA with a reason ending in null also
    // gives P, but AUTORIZADA stays A.
    for (const auto& caso : casos) {
        // The two texts are filled in by one arg() call, so a percent sign inside the reason could
        // not be taken for the second marker.
        cliente.interpretarRetornoPDV(
            QStringLiteral("1#$K#$100#$%1#$%2#$N#$#$#$#$1#$1#$").arg(caso.motivo, caso.situacao), r, 1);
        EXPECT_EQ(r.situacao, caso.letra) << caso.situacao.toStdString() << " / " << caso.motivo.toStdString();
    }
}

TEST_F(ClienteManagerTest, AConsultLineOfTheDocumentPagesBecomesAResult)
{
    clienteEmpresa1();
    const QString nfe = chave(QStringLiteral("55"), 10);
    // The last argument sets the form of emission inside the key. With 4 a model 55 key counts as
    // EPEC; the model 57 key made the same way must not.
    const QString epec = chave(QStringLiteral("55"), 11, 4);
    const QString cte = chave(QStringLiteral("57"), 12, 4);
    // Builds a reply of eleven fields that ends in the series. Whatever is passed as the rest
    // follows directly, so it has to bring its own leading delimiter to open the twelfth field.
    const auto linha = [](const QString& k, const QString& motivo, const QString& situacao, const QString& resto) {
        return QStringLiteral("P1|%1|100|%2|%3|S|a@b.c||01/02/2026 10:00:00|10|1%4").arg(k, motivo, situacao, resto);
    };
    TRetornoManager r;

    // The eleventh field as the last one: the series is the rest, no cancellation protocol.
    cliente.lerRetornoConsultaManager(linha(nfe, QStringLiteral("Autorizado o uso"), QStringLiteral("AUTORIZADA"), {}),
                                      r, 5, edoc::TipoPagina::NFe);
    EXPECT_EQ(r.serie_documento, QStringLiteral("1"));
    EXPECT_TRUE(r.protocoloCancelamento.isEmpty());
    // The model and the form of emission are in no field of the line; they are read from the key.
    EXPECT_EQ(r.modeloDocumento, QStringLiteral("55"));
    EXPECT_EQ(r.formaEmissao, QStringLiteral("1"));
    EXPECT_FALSE(r.EPEC);
    EXPECT_EQ(r.situacao, QStringLiteral("A"));

    // The recipient XML behind its marker, cut after the closing tag of the page's kind.
    cliente.lerRetornoConsultaManager(
        linha(nfe, QStringLiteral("Autorizado"), QStringLiteral("AUTORIZADA"),
              QStringLiteral("|P2|<![CDATA[<nfeProc><NFe/></nfeProc>]]>")),
        r, 5, edoc::TipoPagina::NFe);
    EXPECT_EQ(r.protocoloCancelamento, QStringLiteral("P2"));
    // The CDATA mark before the XML and the "]]>" after it are both gone. The closing tag looked
    // for is nfeProc on this page and cteProc on the Viagem page below.
    EXPECT_EQ(r.xmlDestinatario, QStringLiteral("<nfeProc><NFe/></nfeProc>"));
    cliente.lerRetornoConsultaManager(
        linha(cte, QStringLiteral("Autorizado"), QStringLiteral("AUTORIZADA"),
              QStringLiteral("||<![CDATA[<cteProc><CTe/></cteProc>]]>")),
        r, 5, edoc::TipoPagina::Viagem);
    EXPECT_EQ(r.xmlDestinatario, QStringLiteral("<cteProc><CTe/></cteProc>"));
    EXPECT_FALSE(r.EPEC) << "model 57 is never EPEC";

    const struct
    {
        QString chave;
        QString motivo;
        QString situacao;
        edoc::TipoPagina pagina;
        QString letra;
    } casos[] = {
        {epec, QStringLiteral("Recebido"), QStringLiteral("RECEBIDA"), edoc::TipoPagina::NFe, QStringLiteral("P")},
        {nfe, QStringLiteral("Recebido"), QStringLiteral("RECEBIDA"), edoc::TipoPagina::NFe, QStringLiteral("RECEBIDA")},
        {nfe, QStringLiteral("Rejeicao: AUTORIZADO antes"), QStringLiteral("REJEITADA"), edoc::TipoPagina::NFe,
         QStringLiteral("P")},
        {nfe, QStringLiteral("Rejeicao: Duplicidade de NF-e"), QStringLiteral("REJEITADA"), edoc::TipoPagina::NFe,
         QStringLiteral("P")},
        {nfe, QStringLiteral("Rejeicao: dados"), QStringLiteral("REJEITADA"), edoc::TipoPagina::NFe, QStringLiteral("D")},
        {nfe, QStringLiteral("DUPLICIDADE"), QStringLiteral("AUTORIZADA"), edoc::TipoPagina::NFe, QStringLiteral("P")},
        {nfe, QStringLiteral("Emissao posterior a data/hora"), QStringLiteral("REJEITADA"), edoc::TipoPagina::MDFe,
         QStringLiteral("P")},
        {nfe, QStringLiteral("Emissao posterior a data/hora"), QStringLiteral("REJEITADA"), edoc::TipoPagina::NFe,
         QStringLiteral("D")},
        {nfe, QStringLiteral("ok"), QStringLiteral("encerrada"), edoc::TipoPagina::MDFe, QStringLiteral("E")},
        {nfe, QStringLiteral("ok"), QStringLiteral("INUTILIZADA"), edoc::TipoPagina::NFe, QStringLiteral("D")},
    };
    // The letter depends on the key, the reason and the page together. RECEBIDA is P for an EPEC
    // key but passes unchanged for a normal one. A rejection is D, unless the reason speaks of an
    // authorised or duplicate note, which gives P. DUPLICIDADE gives P even when the status is
    // AUTORIZADA. A date in the future gives P on the MDF-e page and D on the NF-e page.
    for (const auto& caso : casos) {
        cliente.lerRetornoConsultaManager(linha(caso.chave, caso.motivo, caso.situacao, {}), r, 1, caso.pagina);
        EXPECT_EQ(r.situacao, caso.letra) << caso.situacao.toStdString() << " / " << caso.motivo.toStdString();
    }
    // The NFS-e page describes a letter by itself.
    cliente.lerRetornoConsultaManager(linha(nfe, QStringLiteral("ok"), QStringLiteral("CANCELADA"), {}), r, 1,
                                      edoc::TipoPagina::NFSe);
    // The other pages turn the letter into a word such as "Autorizada"; here the description stays
    // the letter C.
    EXPECT_EQ(r.descricaoSituacao, QStringLiteral("C"));

    // A line that cannot be split is an error of the document, never a crash; a blank line is
    // an empty result.
    try {
        cliente.lerRetornoConsultaManager(QStringLiteral("Erro interno do servidor"), r, 9, edoc::TipoPagina::NFe);
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \r")));
        // The id is set before the line is parsed, so the caller still knows which document the
        // error belongs to.
        EXPECT_EQ(r.id_documento, 9);
    }
    cliente.lerRetornoConsultaManager(QStringLiteral("\r\n"), r, 3, edoc::TipoPagina::NFe);
    EXPECT_TRUE(r.situacao.isEmpty());

    // From the server, the error names the request.
    servidor().http().roteirizar({.caminho = QStringLiteral("/ManagerAPIWeb/nfe/consulta"),
                                  .resposta = standin::RespostaHttp::texto(QStringLiteral("Erro interno"))});
    // The scripted reply has no delimiter, so it fails in the same way as the unreadable line
    // above, but this time inside a consult that knows its path and key.
    try {
        cliente.consultarNFePorChave(nfe, r, 4, edoc::TipoPagina::NFe);
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("(/ManagerAPIWeb/nfe/consulta da chave %1)").arg(nfe)))
            << e.message().toStdString();
    }
}

TEST_F(ClienteManagerTest, TheResultOfADocumentCarriesTheContingencyMarks)
{
    clienteEmpresa1();
    const QString epec = chave(QStringLiteral("55"), 20, 4);
    // The fifth argument is false, so the reply passed in is read and the server is not asked.
    // Code 124 with status ENVIADA gives P, and the server's reason is replaced by the text for a
    // note issued under EPEC.
    TRetornoManager r = cliente.montarRetornoManager(
        31, epec, QStringLiteral("P|%1|124|EPEC recebido pelo sistema nacional|ENVIADA|N||||20|1|").arg(epec),
        QStringLiteral("EPEC"), false, edoc::TipoPagina::NFe);
    EXPECT_EQ(r.id_documento, 31);
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("124"));
    EXPECT_EQ(r.situacao, QStringLiteral("P"));
    EXPECT_EQ(r.descricaoSituacao, QStringLiteral("Processamento"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("NFe emitida em Contingência EPEC"));
    EXPECT_EQ(r.descricaoFormaEmissao, QStringLiteral("EPEC"));

    // Code 468 keeps the server's reason and adds, after a carriage return, the advice to wait and
    // send again. It applies here although the form of emission is described as "Normal".
    r = cliente.montarRetornoManager(
        32, epec, QStringLiteral("P|%1|468|Rejeicao: aguardando|REJEITADA|N||||20|1|").arg(epec), QStringLiteral("Normal"),
        false, edoc::TipoPagina::NFe);
    EXPECT_EQ(r.descricaoRetorno,
              QStringLiteral("Rejeicao: aguardando\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz "
                             "Nacional e Realize a Trasmissão da NFe Novamente."));

    const QString nfe = chave(QStringLiteral("55"), 21);
    // The protocol, the first field, is empty, and the line must still be read from the right
    // positions. For FS-DA the reason is replaced by the contingency text, while the code 999 is
    // kept.
    r = cliente.montarRetornoManager(
        33, nfe, QStringLiteral("|%1|999|Registrada|REGISTRADA|N||||21|1|").arg(nfe), QStringLiteral("FS-DA"), false,
        edoc::TipoPagina::NFe);
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("999"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("NFe emitida em Contingência FS-DA"));

    // By key, through the server; on the MDF-e page only with the page's own consult.
    cliente.postDocumento(QStringLiteral("/ManagerAPIWeb/nfe/envia"), tx2(nfe));
    // With true and no reply text the result is fetched from the server by key, which is why the
    // note is sent first. The id 34 again comes from the caller.
    r = cliente.montarRetornoManager(34, nfe, QString(), QStringLiteral("Normal"), true, edoc::TipoPagina::NFe);
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.id_documento, 34);
    // The same key and the same arguments fail on the MDF-e page, so the page decides whether a
    // consult by key is possible. The error text speaks of an NFe even so.
    try {
        cliente.montarRetornoManager(35, nfe, QString(), QStringLiteral("Normal"), true, edoc::TipoPagina::MDFe);
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r")));
    }
}

TEST_F(ClienteManagerTest, ALotReplyIsSplitOnTheConfiguredDelimiter)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_DELIMITADOR = '#$' WHERE CODIGO_EMPRESA = 1"));
    clienteEmpresa1();
    // Lines end in CRLF and the blank one between them is skipped, so two entries remain. Each is
    // a pair of the key, taken from the second field, and the complete line, which can then be
    // parsed like a single reply.
    const auto linhas = cliente.separarLinhasLote(
        QStringLiteral("P1#$K1#$100#$ok\r\n\r\nP2#$K2#$204#$Duplicidade\r\n"), 2, QStringLiteral("nfe/consulta"));
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0].first, QStringLiteral("K1"));
    EXPECT_EQ(linhas[1].first, QStringLiteral("K2"));
    EXPECT_EQ(linhas[1].second, QStringLiteral("P2#$K2#$204#$Duplicidade"));
    try {
        // The first line is valid and the second uses another delimiter. The whole call fails, so
        // the caller never gets a partial lot in which a document is silently absent.
        cliente.separarLinhasLote(QStringLiteral("P1#$K1#$100\r\nP2|K2|204\r\n"), 2,
                                  QStringLiteral("consulta do lote 12"));
        FAIL() << "sem erro";
    } catch (const platform::Error& e) {
        // The message carries the description passed by the caller and the offending line itself,
        // which together show which lot failed and which delimiter the server really used.
        EXPECT_TRUE(e.message().contains(QLatin1String("consulta do lote 12"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("P2|K2|204")));
    }
}

} // namespace
