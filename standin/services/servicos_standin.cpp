#include "standin/services/servicos_standin.h"

#include "platform/core/error.h"
#include "standin/services/http/certificado_tls.h"
#include "standin/services/sefaz/raiz_teste.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <memory>

namespace standin {

ServicosStandin::ServicosStandin()
{
    // The server's driver inclusions of manifests go to the same authority.
    m_managerEdoc.setAutoridadeMDFe([this](const QString& evento) { return m_autoridade.ReceberEventoMDFe(evento); });
}

ServicosStandin::~ServicosStandin()
{
    parar();
}

PortasServicos ServicosStandin::portasDemo()
{
    PortasServicos p{kPortaManagerEdocDemo, kPortaSmtpDemo, kPortaPathfindDemo, kPortaTrafegusDemo, kPortaSmpDemo,
                     kPortaRavexDemo};
    p.webhooks = kPortaWebhooksDemo;
    p.checkout = kPortaCheckoutDemo;
    p.plugBoleto = kPortaPlugBoletoDemo;
    p.plugBoletoImpressao = kPortaPlugBoletoImpressaoDemo;
    p.seguradora = kPortaSeguradoraDemo;
    p.ravexSoap = kPortaRavexSoapDemo;
    p.sefaz = kPortaSefazDemo;
    p.sat = kPortaSatDemo;
    p.rastreabilidade = kPortaRastreabilidadeDemo;
    return p;
}

PortasServicos ServicosStandin::iniciar(const PortasServicos& portas)
{
    try {
        m_managerEdoc.iniciar(portas.managerEdoc);
        m_smtp.iniciar(portas.smtp);
        m_pathfind.iniciar(portas.pathfind);
        m_trafegus.iniciar(portas.trafegus);
        m_smp.iniciar(portas.smp);
        m_ravex.iniciar(portas.ravex);
        m_webhooks.iniciar(portas.webhooks);
        m_checkout.iniciar(portas.checkout);
        m_plugBoleto.iniciar(portas.plugBoleto, portas.plugBoletoImpressao);
        m_seguradora.iniciar(portas.seguradora);
        m_ravexSoap.iniciar(portas.ravexSoap);
        m_sefaz.iniciar(portas.sefaz);
        m_sat.iniciar(portas.sat);
        m_rastreabilidade.iniciar(portas.rastreabilidade);
    } catch (...) {
        parar();
        throw;
    }
    return this->portas();
}

void ServicosStandin::parar()
{
    m_rastreabilidade.parar();
    m_sat.parar();
    m_sefaz.parar();
    m_ravexSoap.parar();
    m_seguradora.parar();
    m_plugBoleto.parar();
    m_checkout.parar();
    m_webhooks.parar();
    m_ravex.parar();
    m_smp.parar();
    m_trafegus.parar();
    m_pathfind.parar();
    m_smtp.parar();
    m_managerEdoc.parar();
}

PortasServicos ServicosStandin::portas() const
{
    PortasServicos p{m_managerEdoc.porta(), m_smtp.porta(), m_pathfind.porta(), m_trafegus.porta(), m_smp.porta(),
                     m_ravex.porta()};
    p.webhooks = m_webhooks.porta();
    p.checkout = m_checkout.porta();
    p.plugBoleto = m_plugBoleto.portaPrincipal();
    p.plugBoletoImpressao = m_plugBoleto.portaImpressao();
    p.seguradora = m_seguradora.porta();
    p.ravexSoap = m_ravexSoap.porta();
    p.sefaz = m_sefaz.porta();
    p.sat = m_sat.porta();
    p.rastreabilidade = m_rastreabilidade.porta();
    return p;
}

void ServicosStandin::semearDemo(const QString& tokenPlugBoleto)
{
    m_managerEdoc.semearDemo();
    // The server holds the demo companies' certificate: the managers' headers show its validity
    // from the first opening, as with a real server.
    const QDateTime vencimento(QDate::currentDate().addYears(1), QTime(23, 59, 59));
    for (const char* tipo : {"nfe", "cte", "mdfe", "nfse", "nfce"}) {
        ConfigManager config = m_managerEdoc.config(QLatin1String(tipo));
        config.vencimentoCertificado = vencimento;
        m_managerEdoc.setConfig(QLatin1String(tipo), config);
    }
    m_pathfind.semearDemo();
    m_trafegus.semearDemo();
    m_smp.semearDemo();
    m_ravex.semearDemo();
    m_webhooks.semearDemo();
    m_checkout.semearDemo();
    m_plugBoleto.semearDemo(tokenPlugBoleto);
    m_seguradora.semearDemo();
    m_ravexSoap.semearDemo();
    m_rastreabilidade.semearDemo();
    m_sat.definirConta(QStringLiteral("47382915000172"), QStringLiteral("demo"), QStringLiteral("mdfe"),
                       QStringLiteral("demo-edoc"));
}

void ServicosStandin::semearDocumentosDemo()
{
    // The supplier's note company 1 imported (the received-documents page): the server prints it.
    DocumentoManager recebida;
    recebida.tipo = QStringLiteral("nfe");
    recebida.chave = QStringLiteral("52261208765432000103550010000045211045218734");
    recebida.cnpj = QStringLiteral("08765432000103");
    recebida.situacao = QStringLiteral("AUTORIZADA");
    recebida.cstat = QStringLiteral("100");
    recebida.motivo = QStringLiteral("Autorizado o uso da NF-e");
    recebida.protocolo = QStringLiteral("152260000045218");
    recebida.numero = QStringLiteral("4521");
    recebida.serie = QStringLiteral("1");
    m_managerEdoc.adicionarDocumento(recebida);
}

void ServicosStandin::habilitarStartTlsSmtp(const QString& arquivoCertificado)
{
    const CertificadoTls tls = gerarCertificadoTls(QStringLiteral("SMTP de demonstração"));
    QDir().mkpath(QFileInfo(arquivoCertificado).absolutePath());
    QSaveFile arquivo(arquivoCertificado);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(tls.certificado.toPem()) < 0 || !arquivo.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar o certificado do SMTP em %1").arg(arquivoCertificado));
    m_smtp.habilitarStartTls(tls.certificado, tls.chave);
}

void ServicosStandin::usarEstadoSefaz(const QString& arquivo, bool primeiraExecucao)
{
    m_autoridade.abrirEstado(arquivo, primeiraExecucao);
}

void ServicosStandin::confiarNasRaizesSefaz(const QString& arquivoPem)
{
    const QList<QSslCertificate> raizes = QSslCertificate::fromPath(arquivoPem);
    if (raizes.isEmpty())
        throw platform::Error(QStringLiteral("Nenhum certificado de autoridade certificadora em %1").arg(arquivoPem));
    m_autoridade.configuracao().raizes = raizes;
}

void ServicosStandin::gravarCertificadoSefaz(const QString& arquivoCertificado)
{
    m_sefaz.setCertificado(gerarCertificadoTls(QStringLiteral("SEFAZ de demonstração")));
    m_sefaz.gravarCertificado(arquivoCertificado);
}

void ServicosStandin::emitirPelaAutoridade(const QString& pastaRaiz, const QString& arquivoCertificadoSefaz,
                                           const QString& pasta)
{
    if (!QFileInfo::exists(arquivoCertificadoSefaz))
        throw platform::Error(QStringLiteral("Certificado da SEFAZ não encontrado: %1").arg(arquivoCertificadoSefaz));
    const QString pastaCertificados = QDir(pasta).filePath(QStringLiteral("certificados"));
    if (!QDir().mkpath(pastaCertificados) ||
        !QFile::setPermissions(pastaCertificados, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw platform::Error(QStringLiteral("Não foi possível criar a pasta %1").arg(pastaCertificados));
    auto raiz = std::make_shared<sefaz::RaizTeste>(pastaRaiz);
    // Drawn for this run and kept in memory only: a certificate of an earlier run no longer opens
    // and is issued again.
    QString senha;
    for (int i = 0; i < 4; ++i)
        senha += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    manager::AutoridadeManager autoridade;
    autoridade.urlBase = m_sefaz.urlBase();
    autoridade.certificadoPem = arquivoCertificadoSefaz;
    autoridade.certificado = [pastaCertificados, raiz, senha](const QString& cnpj) {
        const QString arquivo = QDir(pastaCertificados).filePath(cnpj + QStringLiteral(".pfx"));
        if (!QFileInfo::exists(arquivo) || !raiz->emitiu(arquivo, senha)) {
            const QDateTime agora = QDateTime::currentDateTimeUtc();
            raiz->emitir(arquivo, senha, cnpj, QStringLiteral("EMPRESA ") + cnpj, agora.addDays(-1), agora.addYears(1));
        }
        return std::pair<QString, QString>(arquivo, senha);
    };
    // The emitters' NFC-e security codes, as the state's portal issued them and the server keeps
    // them, from one run to the next.
    m_autoridade.configuracao().cscs->guardarEm(QDir(pastaCertificados).filePath(QStringLiteral("csc.json")));
    autoridade.csc = sefaz::consultaPortal(m_autoridade.configuracao().cscs);
    m_managerEdoc.usarAutoridade(autoridade, pasta);
    m_managerEdoc.guardarDocumentosEm(QDir(pasta).filePath(QStringLiteral("documentos.json")));
}

QString ServicosStandin::descricaoPortas() const
{
    const PortasServicos p = portas();
    return QStringLiteral("manager_edoc=%1\nsmtp=%2\n").arg(p.managerEdoc).arg(p.smtp) +
           QStringLiteral("pathfind=%1\ntrafegus=%2\nsmp=%3\nravex=%4\nsefaz=%5\n")
               .arg(p.pathfind)
               .arg(p.trafegus)
               .arg(p.smp)
               .arg(p.ravex)
               .arg(p.sefaz) +
           QStringLiteral("webhooks=%1\ncheckout=%2\n").arg(p.webhooks).arg(p.checkout) +
           QStringLiteral("plugboleto=%1\nplugboleto_impressao=%2\n").arg(p.plugBoleto).arg(p.plugBoletoImpressao) +
           QStringLiteral("sat=%1\n").arg(p.sat) +
           QStringLiteral("seguradora=%1\nravex_soap=%2\nrastreabilidade=%3\n")
               .arg(p.seguradora)
               .arg(p.ravexSoap)
               .arg(p.rastreabilidade);
}

} // namespace standin
