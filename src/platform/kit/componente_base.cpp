#include "platform/kit/componente_base.h"

#include "platform/kit/validacao_esquema.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/cte_xml.h"
#include "platform/kit/diario_kit.h"
#include "platform/kit/documento_auxiliar.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/mensagens_sefaz.h"
#include "platform/kit/operacao_kit.h"
#include "platform/kit/smtp_envio.h"
#include "platform/report/output.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kit {

namespace {

bool& operacaoEmAndamento()
{
    static bool emAndamento = false;
    return emAndamento;
}

QString pastaComBarra(const QString& pasta, const QString& base)
{
    if (pasta.isEmpty())
        return {};
    QString caminho = QDir::fromNativeSeparators(pasta);
    if (QDir::isRelativePath(caminho))
        caminho = QDir(base).filePath(caminho);
    caminho = QDir::cleanPath(caminho);
    return caminho.endsWith(QLatin1Char('/')) ? caminho : caminho + QLatin1Char('/');
}

QString pastaPadrao(const QString& subpasta)
{
    return pastaComBarra(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                             QStringLiteral("/kit/") + subpasta,
                         QString());
}

QString subpastaDoTipo(TipoDocumento tipo)
{
    switch (tipo) {
    case TipoDocumento::MDFe:
        return QStringLiteral("mdfe");
    case TipoDocumento::CTe:
        return QStringLiteral("cte");
    case TipoDocumento::NFe:
        break;
    }
    return QStringLiteral("nfe");
}

QString caminhoDoIni(const QString& caminho, const QString& base)
{
    return caminho.isEmpty() || !QDir::isRelativePath(caminho) ? caminho : QDir(base).filePath(caminho);
}

// The authorities a PEM file lists; a file named and not readable, or without a certificate, is a
// configuration that would only fail later at every call.
// The file is read at every call, so a change to it counts at once; decoding its certificates costs
// far more than reading it, so the last decoded content is kept (per thread: certificates are
// public, and the same bytes always decode alike).
QList<QSslCertificate> lerAutoridades(const QString& arquivo)
{
    QFile pem(arquivo);
    if (!pem.open(QIODevice::ReadOnly))
        throw ErroKit(QStringLiteral("Arquivo de autoridades certificadoras não encontrado: %1").arg(arquivo));
    const QByteArray conteudo = pem.readAll();
    thread_local QByteArray lido;
    thread_local QList<QSslCertificate> decodificadas;
    if (conteudo != lido || decodificadas.isEmpty()) {
        decodificadas = QSslCertificate::fromData(conteudo, QSsl::Pem);
        lido = conteudo;
    }
    if (decodificadas.isEmpty())
        throw ErroKit(QStringLiteral("O arquivo %1 não contém certificados de autoridades (PEM)").arg(arquivo));
    return decodificadas;
}

} // namespace

ComponenteBase::ComponenteBase(TipoDocumento tipo) : m_tipo(tipo), m_enderecos(tipo)
{
    const QString sub = subpastaDoTipo(tipo);
    m_diretorioXml = pastaPadrao(sub + QStringLiteral("/xml"));
    m_diretorioTemplates = pastaPadrao(QStringLiteral("templates"));
}

void ComponenteBase::LoadConfig(const QString& caminhoIni)
{
    if (!QFileInfo(caminhoIni).isFile())
        throw ErroKit(QStringLiteral("Arquivo de configuração do kit não encontrado: %1").arg(caminhoIni));
    const QString base = QFileInfo(caminhoIni).absolutePath();
    const QSettings ini(caminhoIni, QSettings::IniFormat);
    m_ambiente = ini.value(QStringLiteral("Kit/Ambiente"), QStringLiteral("1")).toString().trimmed() == QLatin1String("0")
                     ? Ambiente::Producao
                     : Ambiente::Homologacao;
    definirModoInicial(ini.value(QStringLiteral("Kit/ModoOperacao"), QStringLiteral("0")).toInt());
    const QString chaveXml = m_tipo == TipoDocumento::CTe ? QStringLiteral("Kit/DiretorioXmlTomadorServico")
                                                            : QStringLiteral("Kit/DiretorioXmlDestinatario");
    const QString pastaXml = ini.value(chaveXml).toString();
    if (!pastaXml.isEmpty())
        m_diretorioXml = pastaComBarra(pastaXml, base);
    const QString templates = ini.value(QStringLiteral("Kit/DiretorioTemplates")).toString();
    if (!templates.isEmpty())
        m_diretorioTemplates = pastaComBarra(templates, base);
    m_diretorioLog = pastaComBarra(ini.value(QStringLiteral("Kit/DiretorioLog")).toString(), base);
    m_copias = qMax(1, ini.value(QStringLiteral("Kit/Copias"), 1).toInt());
    m_delimitadorDamdfe = ini.value(QStringLiteral("Kit/DelimitadorDamdfe"), QStringLiteral("|")).toString();
    const QString autoridades = ini.value(QStringLiteral("Kit/AutoridadesCertificadorasEmail")).toString();
    m_autoridadesEmail = caminhoDoIni(autoridades, base);
    m_enderecos.ler(ini);
    const int segundos = ini.value(QStringLiteral("Sefaz/TempoLimite"), 30).toInt();
    m_conexao.tempoLimiteMs = qBound(1, segundos > 0 ? segundos : 30, 600) * 1000;
    // Read at each call: a file that is missing now (the authority's certificate not yet made)
    // fails the calls, not the component's set-up.
    m_autoridadesSefaz = caminhoDoIni(ini.value(QStringLiteral("Sefaz/AutoridadesCertificadoras")).toString(), base);
    m_arquivoIni = caminhoIni;
    m_configurado = true;
}

void ComponenteBase::exigirConfigurado() const
{
    if (!m_configurado)
        throw ErroKit(QStringLiteral("Componente %1 não configurado").arg(nomeTipo(m_tipo)));
}

QString ComponenteBase::chamarSefaz(OperacaoSefaz operacao, const QString& mensagem, bool ignorarModo)
{
    exigirConfigurado();
    const ServicoSefaz* servico = servicoSefaz(m_tipo, operacao);
    if (!servico)
        throw ErroKit(QStringLiteral("A SEFAZ não oferece esse serviço para o %1").arg(nomeTipo(m_tipo)));
    const QString autorizador = m_enderecos.autorizador(m_uf, ignorarModo ? QString() : servicoDoModo());
    const QUrl url = m_enderecos.url(autorizador, m_ambiente, servico->nome);
    const QString secao = EnderecosSefaz::secao(autorizador, m_ambiente);
    if (url.isEmpty() || !url.isValid())
        throw ErroKit(QStringLiteral("Endereço do serviço %1 da SEFAZ %2 não configurado: informe-o na seção [%3] de %4")
                          .arg(servico->nome, autorizador, secao, QFileInfo(m_arquivoIni).fileName()));
    if (url.scheme() != QLatin1String("https"))
        throw ErroKit(QStringLiteral("O endereço do serviço %1 na seção [%2] precisa ser https: %3")
                          .arg(servico->nome, secao, url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    const CredenciaisTls credenciais = credenciaisTls(m_certificado, m_senhaCertificado);
    ConexaoSefaz conexao = m_conexao;
    if (!m_autoridadesSefaz.isEmpty())
        conexao.autoridades = lerAutoridades(m_autoridadesSefaz);
    try {
        return kit::chamarSefaz(*servico, url, codigoUF(m_uf), mensagem, credenciais, conexao);
    } catch (const FalhaSefaz& falha) {
        return falha.textoExcecao();
    }
}

void ComponenteBase::registrarNoLog(const Chamada& chamada) const
{
    if (m_diretorioLog.isEmpty())
        return;
    QDir().mkpath(m_diretorioLog);
    QFile arquivo(m_diretorioLog + QStringLiteral("kit-") + chamada.quando.toString(QStringLiteral("yyyyMMdd")) +
                  QStringLiteral(".log"));
    if (!arquivo.open(QIODevice::Append | QIODevice::Text))
        return;
    QStringList argumentos;
    for (const QString& argumento : chamada.argumentos)
        argumentos.append(argumento.size() > 200 ? argumento.left(200) + QStringLiteral("...") : argumento);
    const QString linha = QStringLiteral("%1 %2 %3(%4) -> %5\n")
                              .arg(chamada.quando.toString(Qt::ISODate), nomeTipo(chamada.componente),
                                   chamada.operacao, argumentos.join(QStringLiteral("; ")),
                                   chamada.erro.isEmpty() ? chamada.resposta.left(300)
                                                          : QStringLiteral("erro: ") + chamada.erro);
    arquivo.write(linha.toUtf8());
}

QString ComponenteBase::executar(const QString& operacao, const QStringList& argumentos,
                                 const std::function<QString()>& trabalho)
{
    // processEvents inside the manager's log lets the user press another button mid-operation.
    if (operacaoEmAndamento())
        throw ErroKit(QStringLiteral("Operação do kit já em andamento"));
    operacaoEmAndamento() = true;
    // The certificate is decrypted once for the whole call (or for the caller's batch, when one is
    // open), and the connection to the authority kept for its requests.
    const OperacaoKit emCurso;
    Chamada chamada;
    chamada.quando = QDateTime::currentDateTime();
    chamada.componente = m_tipo;
    chamada.operacao = operacao;
    chamada.argumentos = argumentos;
    try {
        chamada.resposta = trabalho();
    } catch (const platform::Error& erro) {
        operacaoEmAndamento() = false;
        chamada.erro = erro.message();
        DiarioKit::atual().registrar(chamada);
        registrarNoLog(chamada);
        throw;
    } catch (...) {
        operacaoEmAndamento() = false;
        throw;
    }
    operacaoEmAndamento() = false;
    DiarioKit::atual().registrar(chamada);
    registrarNoLog(chamada);
    return chamada.resposta;
}

void ComponenteBase::executarSemRetorno(const QString& operacao, const QStringList& argumentos,
                                        const std::function<void()>& trabalho)
{
    executar(operacao, argumentos, [&trabalho] {
        trabalho();
        return QString();
    });
}

QString ComponenteBase::assinar(const QString& xml, const QString& elemento)
{
    exigirConfigurado();
    return assinarXml(xml, elemento, m_certificado, m_senhaCertificado);
}

QString ComponenteBase::incluirQrCodeMDFe(const QString& mdfeAssinado) const
{
    return mdfe::incluirQrCode(mdfeAssinado, m_certificado, m_senhaCertificado);
}

QString ComponenteBase::incluirQrCodeCTe(const QString& cteAssinado) const
{
    return cte::incluirQrCode(cteAssinado, m_certificado, m_senhaCertificado);
}

void ComponenteBase::trocarModo(int modo, const std::function<void()>& aplicar)
{
    const QString falha = DiarioKit::atual().falhaTrocaModo(m_tipo);
    if (!falha.isEmpty() && modo != modoAtual())
        throw ErroKit(falha);
    aplicar();
}

QDateTime ComponenteBase::GetVencimentoCertificado()
{
    QDateTime vencimento;
    executarSemRetorno(QStringLiteral("GetVencimentoCertificado"), {m_certificado}, [this, &vencimento] {
        exigirConfigurado();
        vencimento = lerCertificado(m_certificado, m_senhaCertificado).validoAte.toLocalTime();
    });
    return vencimento;
}

QString ComponenteBase::StatusServico()
{
    return executar(QStringLiteral("StatusServico"), {}, [this] {
        exigirConfigurado();
        const QString local = statusSemSefaz();
        if (!local.isEmpty())
            return local;
        const QString mensagem = mensagemStatus(m_tipo, tpAmb(), codigoUF(m_uf));
        exigirEsquema(mensagem, m_tipo == TipoDocumento::MDFe  ? esquema::kConsStatServMDFe
                                : m_tipo == TipoDocumento::CTe ? esquema::kConsStatServCTe
                                                               : esquema::kConsStatServNFe);
        return chamarSefaz(OperacaoSefaz::Status, mensagem);
    });
}

void ComponenteBase::enviarEmail(const QString& endereco, const QStringList& anexos)
{
    MensagemSmtp mensagem;
    mensagem.servidor = m_smtp;
    mensagem.porta = m_porta;
    mensagem.usuario = m_usuario;
    mensagem.senha = m_senhaEmail;
    mensagem.autoridades = m_autoridadesEmail;
    mensagem.remetente = m_remetente;
    mensagem.para = separarEnderecos(endereco.trimmed().isEmpty() ? m_destinatario : endereco);
    mensagem.cc = separarEnderecos(m_cc);
    mensagem.cco = separarEnderecos(m_cco);
    mensagem.assunto = m_assunto;
    mensagem.corpo = m_mensagem;
    for (const QString& anexo : anexos)
        if (!anexo.trimmed().isEmpty())
            mensagem.anexos.append(anexo);

    Email registro;
    registro.servidor = m_smtp;
    registro.porta = m_porta;
    registro.remetente = m_remetente;
    registro.usuario = m_usuario;
    registro.senhaInformada = !m_senhaEmail.isEmpty();
    registro.para = mensagem.para;
    registro.endereco = endereco;
    registro.cc = m_cc;
    registro.cco = m_cco;
    registro.assunto = m_assunto;
    registro.corpo = m_mensagem;
    for (const QString& anexo : mensagem.anexos) {
        QFile arquivo(anexo);
        const QByteArray conteudo = arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
        registro.anexos.append({anexo, QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256).toHex()});
    }
    try {
        for (const QString& destino : mensagem.para) {
            const QString falha = DiarioKit::atual().falhaEmail(destino);
            if (!falha.isEmpty())
                throw ErroKit(QStringLiteral("Falha no envio de e-mail para %1: %2").arg(destino, falha));
        }
        enviarEmailSmtp(mensagem);
        registro.enviado = true;
    } catch (const ErroKit& erro) {
        registro.erro = erro.message();
        DiarioKit::atual().registrar(registro);
        throw;
    }
    DiarioKit::atual().registrar(registro);
}

void ComponenteBase::exportarPdf(const QString& xml, const QString& layout, const QString& arquivoPdf, int formato)
{
    if (formato != 1)
        throw ErroKit(QStringLiteral("Formato de exportação não suportado: %1").arg(formato));
    if (!layout.trimmed().isEmpty() && !QFileInfo(QDir::fromNativeSeparators(layout)).isFile())
        throw ErroKit(QStringLiteral("Arquivo de layout não encontrado: %1").arg(layout));
    if (arquivoPdf.trimmed().isEmpty())
        throw ErroKit(QStringLiteral("Arquivo PDF não informado"));
    report::writePdf(documentoAuxiliar(m_tipo, xml, arquivos().estado(xml), m_logotipo), arquivoPdf);
}

void ComponenteBase::imprimir(const QString& xml, const QString& layout, const QString& impressora)
{
    if (!layout.trimmed().isEmpty() && !QFileInfo(QDir::fromNativeSeparators(layout)).isFile())
        throw ErroKit(QStringLiteral("Arquivo de layout não encontrado: %1").arg(layout));
    const QString falha = DiarioKit::atual().falhaImpressao(impressora);
    if (!falha.isEmpty())
        throw ErroKit(falha);
    const QString chave = chaveDoXml(m_tipo, xml);
    report::Document documento = documentoAuxiliar(m_tipo, xml, arquivos().estado(xml), m_logotipo);
    // An empty printer name is the system's default printer; a named printer must exist.
    if (!impressora.isEmpty()) {
        if (!report::installedPrinters().contains(impressora))
            throw ErroKit(QStringLiteral("Impressora não encontrada: %1").arg(impressora));
        documento.printerName = impressora;
    }
    for (int copia = 0; copia < m_copias; ++copia)
        report::printDocument(documento);
    DiarioKit::atual().registrar(Impressao{m_tipo, impressora, chave, layout, m_copias});
}

} // namespace kit

namespace kit {

void exigirEsquema(const QString& mensagem, const QString& arquivoEsquema)
{
    const QList<FalhaEsquema> falhas = validarEsquema(mensagem, arquivoEsquema);
    if (!falhas.isEmpty())
        throw ErroKit(descreverFalhas(falhas));
}

} // namespace kit
