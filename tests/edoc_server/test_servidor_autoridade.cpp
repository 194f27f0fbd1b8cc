// The fiscal-document server issuing through the tax authority, as the real one does: what the
// managers send in server mode is made XML by the kit, checked, signed with the emitter's
// certificate and sent to the authority's web services over HTTPS with that certificate; what the
// managers store is the authority's answer.
#include "edoc_core/pdv/ponto_venda.h"
#include "edoc_core/pdv/status_pdv.h"
#include "platform/db/session_context.h"
#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/validacao_esquema.h"
#include "platform/net/form_encoding.h"
#include "platform/net/http_client.h"
#include "servidor_fixture.h"
#include "standin/services/sefaz/raiz_teste.h"
#include "support/controles_janela.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace {

constexpr int kCTe1 = 2601;
constexpr int kCTe2 = 2602;

class AutoridadeServidorTest : public ServidorTest
{
protected:
    AutoridadeServidorTest()
    {
        const QString pem = pastaHost.filePath(QStringLiteral("sefaz.pem"));
        servicos.sefaz().gravarCertificado(pem);
        standin::manager::AutoridadeManager autoridade;
        autoridade.urlBase = servicos.sefaz().urlBase();
        autoridade.certificadoPem = pem;
        const QString pasta = pastaHost.filePath(QStringLiteral("certificados"));
        QDir().mkpath(pasta);
        // The companies' certificates are issued under the installation's root, the one the
        // authority trusts.
        auto raiz = std::make_shared<standin::sefaz::RaizTeste>(pasta);
        servicos.autoridade().configuracao().raizes = {raiz->certificado()};
        autoridade.certificado = [pasta, raiz](const QString& cnpj) {
            const QString arquivo = pasta + QLatin1Char('/') + cnpj + QStringLiteral(".pfx");
            if (!QFile::exists(arquivo)) {
                const QDateTime agora = QDateTime::currentDateTimeUtc();
                raiz->emitir(arquivo, QStringLiteral("senha-teste"), cnpj, QStringLiteral("EMPRESA ") + cnpj,
                             agora.addDays(-1), agora.addYears(1));
            }
            return std::pair<QString, QString>(arquivo, QStringLiteral("senha-teste"));
        };
        autoridade.csc = standin::sefaz::consultaPortal(servicos.autoridade().configuracao().cscs);
        servidor().usarAutoridade(autoridade, pastaHost.filePath(QStringLiteral("servidor")));
    }

    QString log() const { return linhasLog().join(QLatin1Char('\n')); }

    // The ERP's database keeps Brasília time, whatever this machine's zone: a coupon's issue
    // moment is the database's clock, stamped -03:00. Held while the guard lives.
    struct RelogioDeBrasilia
    {
        RelogioDeBrasilia()
        {
            const QDateTime brasilia = QDateTime::currentDateTimeUtc().toOffsetFromUtc(-3 * 3600);
            const QDateTime local = QDateTime::currentDateTime();
            db::ServerClock::setOffsetSeconds(QDateTime(local.date(), local.time(), Qt::UTC)
                                                  .secsTo(QDateTime(brasilia.date(), brasilia.time(), Qt::UTC)));
        }
        ~RelogioDeBrasilia() { db::ServerClock::setOffsetSeconds(antes); }
        qint64 antes = db::ServerClock::offsetSeconds();
    };

    // Every document the authority authorised: the signed document of each send it took, as the
    // server stored its proc, valid by its schema with its signature verified.
    void todosValidosEAssinados(const QString& tipo, const QString& esquema, const QString& elemento, int esperados)
    {
        int vistos = 0;
        for (const standin::DocumentoManager& d : servidor().documentos()) {
            if (d.tipo != tipo)
                continue;
            ++vistos;
            EXPECT_TRUE(d.naAutoridade) << d.chave.toStdString();
            EXPECT_EQ(d.situacao, QStringLiteral("AUTORIZADA")) << d.chave.toStdString() << " " << d.motivo.toStdString();
            const auto estado = servicos.autoridade().inspecao().estado(d.chave);
            EXPECT_TRUE(estado.existe) << d.chave.toStdString();
            EXPECT_EQ(estado.nProt, d.protocolo);
            EXPECT_EQ(estado.cStat, d.cstat);
            EXPECT_EQ(kit::descreverFalhas(kit::validarEsquema(d.xml, esquema)), QString()) << d.chave.toStdString();
            EXPECT_EQ(kit::verificarAssinaturas(d.xml, elemento), QString()) << d.chave.toStdString();
        }
        EXPECT_EQ(vistos, esperados) << tipo.toStdString();
    }
};

} // namespace

TEST_F(AutoridadeServidorTest, AManifestIsAuthorisedByTheAuthorityThroughTheServer)
{
    abreMDFe({kManifesto}, [&] { clica(gerenciador(), "btnEnvia"); });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A")) << log().toStdString();
    const QString chave = coluna("CHAVE_ACESSO", kManifesto).toString();
    // The protocol stored is the authority's, reached over its web services.
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifesto).toString(), servicos.autoridade().inspecao().estado(chave).nProt);
    EXPECT_EQ(servicos.sefaz().http().requisicoes(QStringLiteral("/SVRS/homologacao/MDFeRecepcaoSinc")).size(), 1);
    todosValidosEAssinados(QStringLiteral("mdfe"), QStringLiteral("mdfe-3.00/procMDFe_v3.00.xsd"),
                           QStringLiteral("infMDFe"), 1);
}

TEST_F(AutoridadeServidorTest, CTe2601And2602AreAuthorisedByTheAuthority)
{
    LimpaClausulaIn(15);
    for (const int id : {kCTe1, kCTe2})
        InsereClausulaIn(15, id);
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "btnEnvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarCTe();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    for (const int id : {kCTe1, kCTe2})
        EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"), {{"ID", id}}).toString(),
                  QStringLiteral("A"))
            << id << "\n"
            << log().toStdString();
    todosValidosEAssinados(QStringLiteral("cte"), QStringLiteral("cte-4.00/procCTe_v4.00.xsd"), QStringLiteral("infCte"),
                           2);
}

TEST_F(AutoridadeServidorTest, ATx2WithOneKeyBrokenIsRefusedNamingItAndNothingIsSent)
{
    // The manager's own TX2 of manifest 2, as it went out (the server, scripted, refused it).
    servidor().http().roteirizar(respostaPost(QStringLiteral("/ManagerAPIWeb/mdfe/envia"),
                                              QStringLiteral("EXCEPTION|EspdManIndisponivel|Servidor ocupado")));
    abreMDFe({kManifesto}, [&] { clica(gerenciador(), "btnEnvia"); });
    const auto envios = pedidos(QStringLiteral("mdfe/envia"));
    ASSERT_EQ(envios.size(), 1);
    const QString tx2 = envios.first().valorCorpo(QStringLiteral("arquivo"));
    ASSERT_TRUE(tx2.contains(QLatin1String("\r\nUFINI_18=SP\r\n"))) << tx2.left(600).toStdString();

    net::HttpClient cliente;
    cliente.setErrorOnStatus(false);
    cliente.setHeader("Cookie", "ManagerAPIWeb=cnpj=" + kCnpj.toLatin1() + "&grupo=demo&usuario=mdfe&senha=demo-edoc;");
    const auto enviar = [&](const QString& texto) {
        return cliente
            .post(QUrl(servidor().urlBase() + QStringLiteral("/ManagerAPIWeb/mdfe/envia")),
                  "arquivo=" + net::formEncode(texto), "application/x-www-form-urlencoded")
            .text();
    };
    // A field whose name the layout does not have.
    QString quebrado = tx2;
    quebrado.replace(QStringLiteral("\r\nUFINI_18="), QStringLiteral("\r\nUFINICIO_18="));
    const QString recusa = enviar(quebrado);
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("EXCEPTION|EspdManSchemaException|Campo UFINICIO_18 do TX2 inválido: ")))
        << recusa.toStdString();
    // A value the layout does not take.
    QString valorRuim = tx2;
    valorRuim.replace(QStringLiteral("\r\nUFINI_18=SP\r\n"), QStringLiteral("\r\nUFINI_18=XX\r\n"));
    const QString recusaValor = enviar(valorRuim);
    EXPECT_TRUE(recusaValor.startsWith(QStringLiteral("EXCEPTION|EspdManSchemaException|Campo UFINI_18 do TX2 inválido: ")))
        << recusaValor.toStdString();
    // An access key that is not one.
    const QString chave = coluna("CHAVE_ACESSO", kManifesto).toString();
    QString semDigito = tx2;
    semDigito.replace(QStringLiteral("MDFe") + chave, QStringLiteral("MDFe") + chave.left(43));
    EXPECT_EQ(enviar(semDigito),
              QStringLiteral("EXCEPTION|EspdManTx2Exception|Campo ID_3 do TX2 inválido: chave de acesso malformada "
                             "(MDFe%1)")
                  .arg(chave.left(43)));

    // Nothing was kept, marked sent or sent to the authority.
    EXPECT_NE(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
    EXPECT_TRUE(servidor().documentos().isEmpty());
    EXPECT_TRUE(servicos.sefaz().http().requisicoes(QStringLiteral("/SVRS/homologacao/MDFeRecepcaoSinc")).isEmpty());
}

TEST_F(AutoridadeServidorTest, TheLoadListsNotesAreAuthorisedByTheAuthority)
{
    // Load list 821: notes 822 and 823 still to send.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "btnEnvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    for (const int id : {822, 823})
        EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                        {{"ID", id}})
                      .toString(),
                  QStringLiteral("A"))
            << id << "\n"
            << log().toStdString();
    todosValidosEAssinados(QStringLiteral("nfe"), QStringLiteral("nfe-4.00/procNFe_v4.00.xsd"), QStringLiteral("infNFe"),
                           2);
}

TEST_F(AutoridadeServidorTest, ACouponIsAuthorisedAsNfceByTheAuthority)
{
    // The point of sale reaches the host's server; its coupon goes on the layout the authority takes.
    exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_PORTA = (SELECT MAX(EDOC_PORTA) FROM MERVA_NFE.PARAMETROS)"));
    exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'E'"));
    const RelogioDeBrasilia relogio;
    TF_eDoc& f = gerenciador();
    f.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    TFormaEmissaoPDV normal;
    normal.codigo = 1;
    normal.descricao = QStringLiteral("Normal");
    EXPECT_TRUE(f.pontoVenda().EnviarNFCe(3, nullptr, normal, TTipoEnvioNFCe::TeNFCE))
        << pedidos(QStringLiteral("nfce/envia")).value(0).respostaCorpo.toStdString() << "\n"
        << pedidos(QStringLiteral("nfce/consulta")).value(0).respostaCorpo.toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString(),
              QStringLiteral("A"))
        << log().toStdString();
    todosValidosEAssinados(QStringLiteral("nfce"), QStringLiteral("nfe-4.00/procNFe_v4.00.xsd"), QStringLiteral("infNFe"),
                           1);
    // The coupon the authority keeps carries its QR code, pointing at its key, at its state's address.
    const QString autorizada = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString();
    const QString guardado = servicos.autoridade().inspecao().estado(autorizada).xml;
    EXPECT_TRUE(guardado.contains(QStringLiteral("<qrCode>http://www.fazenda.pr.gov.br/nfce/qrcode?p=") + autorizada +
                                  QStringLiteral("|2|2|1|")))
        << guardado.toStdString();
    EXPECT_TRUE(guardado.contains(QStringLiteral("<urlChave>http://www.fazenda.pr.gov.br/nfce/consulta</urlChave>")));

    // Its cancellation and a range of its series disabled go to the authority too, as the NFC-e's.
    const QString chave = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString();
    f.pontoVenda().CancelarNFCe(3, chave, QStringLiteral("Cliente desistiu da compra"), nullptr, QStringLiteral("CAIXA1"),
                                TTipoEnvioNFCe::TeNFCE);
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString(),
              QStringLiteral("C"));
    EXPECT_EQ(servicos.autoridade().inspecao().estado(chave).situacao, QStringLiteral("CANCELADO"));
    const TRetornoManager inutilizacao =
        f.pontoVenda().InutilizarNFCe(QStringLiteral("1"), QStringLiteral("900"), QStringLiteral("905"),
                                      QStringLiteral("Falha no sistema do caixa"), true, TTipoEnvioNFCe::TeNFCE);
    EXPECT_EQ(inutilizacao.codigoRetorno, QStringLiteral("102")) << inutilizacao.retorno_completo.toStdString();
}

// The point of sale without the authority: coupon 3 issued offline (tpEmis 9) is signed by the
// server with its QR code, printed for the consumer with it and kept; once back online the resend
// resolves it and the server transmits it as it was signed, and the authority authorises it.
TEST_F(AutoridadeServidorTest, ACouponIssuedOfflineReachesTheAuthorityWhenResolved)
{
    exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_PORTA = (SELECT MAX(EDOC_PORTA) FROM MERVA_NFE.PARAMETROS)"));
    exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'E', CONTINGENCIA_MOTIVO = 'Sem acesso a internet no caixa'"));
    // The till keyed the coupon for the offline issue: its issue-type digit is 9.
    const QString online = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString();
    const QString base = online.left(34) + QLatin1Char('9') + online.mid(35, 8);
    const QString chave = base + QString::number(kit::digitoChave(base));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET CHAVE_ACESSO = :c WHERE ID_CUPOM = 3"), {{"c", chave}});
    const RelogioDeBrasilia relogio;
    TF_eDoc& f = gerenciador();
    f.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);

    SetarModoManagerNFCe(f.clienteManager(), QStringLiteral("9"));
    TFormaEmissaoPDV offline;
    offline.codigo = 9;
    offline.descricao = QStringLiteral("OFFLINE");
    offline.MotivoContingencia = QStringLiteral("Sem acesso a internet no caixa");
    EXPECT_TRUE(f.pontoVenda().EnviarNFCe(3, nullptr, offline, TTipoEnvioNFCe::TeNFCE))
        << pedidos(QStringLiteral("nfce/envia")).value(0).respostaCorpo.toStdString();
    // Registered: the coupon back to typing, the authority never asked.
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString(),
              QStringLiteral("D"));
    EXPECT_FALSE(servicos.autoridade().inspecao().estado(chave).existe);
    const auto registrado = servidor().documento(chave);
    ASSERT_TRUE(registrado.has_value());
    EXPECT_EQ(registrado->situacao, QStringLiteral("REGISTRADA"));
    // The coupon the consumer takes: its QR code with the day of issue, the total and the digest.
    const QString qrCode = registrado->xml.section(QStringLiteral("<qrCode>"), 1).section(QStringLiteral("</qrCode>"), 0, 0);
    EXPECT_TRUE(qrCode.startsWith(QStringLiteral("http://www.fazenda.pr.gov.br/nfce/qrcode?p=") + chave + QStringLiteral("|2|2|")))
        << qrCode.toStdString();
    EXPECT_EQ(qrCode.count(QLatin1Char('|')), 7) << qrCode.toStdString();
    EXPECT_TRUE(registrado->xml.contains(QStringLiteral("<xJust>Sem acesso a internet no caixa</xJust>")));
    // The server prints it as the DANFE NFC-e of the contingency.
    const QString pdf = pastaHost.filePath(QStringLiteral("cupom.pdf"));
    {
        QFile arquivo(pdf);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(net::HttpClient()
                          .get(QUrl(servidor().urlBase() + QStringLiteral("/files/") + chave + QStringLiteral(".pdf")))
                          .body);
    }
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString impresso = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* texto : {"DANFE NFC-e", "EMITIDA EM CONTINGÊNCIA", "http://www.fazenda.pr.gov.br/nfce/consulta"})
        EXPECT_TRUE(impresso.contains(QString::fromUtf8(texto))) << texto << "\n" << impresso.toStdString();

    // Online again: the resend finds it registered, resolves it, and the authority authorises it.
    SetarModoManagerNFCe(f.clienteManager(), QStringLiteral("1"));
    TFormaEmissaoPDV normal;
    normal.codigo = 1;
    normal.descricao = QStringLiteral("Normal");
    EXPECT_TRUE(f.pontoVenda().ReenviarNFCe(3, nullptr, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::TeNFCE, 0))
        << log().toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString(),
              QStringLiteral("A"));
    const auto estado = servicos.autoridade().inspecao().estado(chave);
    EXPECT_EQ(estado.situacao, QStringLiteral("AUTORIZADO")) << estado.xMotivo.toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 3")).toString(),
              estado.nProt);
    // What the authority keeps is the very coupon the consumer holds.
    EXPECT_TRUE(estado.xml.contains(QStringLiteral("<qrCode>") + qrCode + QStringLiteral("</qrCode>")));
    todosValidosEAssinados(QStringLiteral("nfce"), QStringLiteral("nfe-4.00/procNFe_v4.00.xsd"), QStringLiteral("infNFe"),
                           1);
}

// Coupon 4, paid by a Visa card through the terminal: the authority receives the card's group as
// the terminal's operation and its operator give it, and authorises the coupon.
TEST_F(AutoridadeServidorTest, ACardPaidCouponGoesWithItsCardToTheAuthority)
{
    exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_PORTA = (SELECT MAX(EDOC_PORTA) FROM MERVA_NFE.PARAMETROS)"));
    exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'E'"));
    TF_eDoc& f = gerenciador();
    f.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    TFormaEmissaoPDV normal;
    normal.codigo = 1;
    normal.descricao = QStringLiteral("Normal");
    EXPECT_TRUE(f.pontoVenda().EnviarNFCe(4, nullptr, normal, TTipoEnvioNFCe::TeNFCE))
        << pedidos(QStringLiteral("nfce/envia")).value(0).respostaCorpo.toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 4")).toString(),
              QStringLiteral("A"))
        << log().toStdString();
    todosValidosEAssinados(QStringLiteral("nfce"), QStringLiteral("nfe-4.00/procNFe_v4.00.xsd"), QStringLiteral("infNFe"),
                           1);
    const QString chave = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 4")).toString();
    const auto documento = servidor().documento(chave);
    ASSERT_TRUE(documento.has_value());
    // What the authority holds is what it was sent: its protocol and the card's group.
    EXPECT_EQ(servicos.autoridade().inspecao().estado(chave).nProt, documento->protocolo);
    const QRegularExpression pagamento(QStringLiteral("<detPag>(.*)</detPag>"));
    const QString detPag = pagamento.match(documento->xml).captured(1);
    for (const char* parte : {"<tPag>03</tPag>", "<vPag>120.00</vPag>",
                              "<card><tpIntegra>1</tpIntegra><CNPJ>01425787000104</CNPJ><tBand>01</tBand>"
                              "<cAut>123456</cAut></card>"})
        EXPECT_TRUE(detPag.contains(QLatin1String(parte))) << parte << "\n" << detPag.toStdString();
}
