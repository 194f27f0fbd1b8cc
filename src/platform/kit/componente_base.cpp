#include "platform/kit/componente_base.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/documento_auxiliar.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/smtp_envio.h"
#include "platform/report/output.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QPrinterInfo>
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

QString subpastaDoTipo(sim::Componente tipo)
{
    switch (tipo) {
    case sim::Componente::MDFe:
        return QStringLiteral("mdfe");
    case sim::Componente::CTe:
        return QStringLiteral("cte");
    case sim::Componente::NFe:
        break;
    }
    return QStringLiteral("nfe");
}

bool ligado(const QSettings& ini, const QString& chave)
{
    return ini.value(chave, QStringLiteral("1")).toString().trimmed() != QLatin1String("0");
}

sim::Componente componenteDoTexto(const QString& texto)
{
    const QString t = texto.toLower().remove(QLatin1Char('-'));
    if (t == QLatin1String("mdfe"))
        return sim::Componente::MDFe;
    if (t == QLatin1String("cte"))
        return sim::Componente::CTe;
    return sim::Componente::NFe;
}

sim::Resultado::Tipo tipoDoTexto(const QString& texto)
{
    static const QHash<QString, sim::Resultado::Tipo> tipos = {
        {QStringLiteral("autorizar"), sim::Resultado::Autorizar},
        {QStringLiteral("rejeitar"), sim::Resultado::Rejeitar},
        {QStringLiteral("denegar"), sim::Resultado::Denegar},
        {QStringLiteral("emprocessamento"), sim::Resultado::EmProcessamento},
        {QStringLiteral("duplicidade"), sim::Resultado::Duplicidade},
        {QStringLiteral("excecao"), sim::Resultado::Excecao},
        {QStringLiteral("erro"), sim::Resultado::Erro},
        {QStringLiteral("respostaperdida"), sim::Resultado::RespostaPerdida},
        {QStringLiteral("epec468"), sim::Resultado::Epec468},
        {QStringLiteral("omitirdorecibo"), sim::Resultado::OmitirDoRecibo},
    };
    return tipos.value(texto.toLower(), sim::Resultado::Autorizar);
}

sim::Resultado resultadoDoJson(const QJsonObject& json)
{
    sim::Resultado resultado;
    resultado.tipo = tipoDoTexto(json.value(QStringLiteral("tipo")).toString());
    resultado.cStat = json.value(QStringLiteral("cStat")).toString();
    resultado.xMotivo = json.value(QStringLiteral("xMotivo")).toString();
    resultado.mensagem = json.value(QStringLiteral("mensagem")).toString();
    resultado.consultas = json.value(QStringLiteral("consultas")).toInt();
    resultado.atrasoMs = json.value(QStringLiteral("atrasoMs")).toInt();
    if (json.contains(QStringLiteral("depois")))
        resultado.depois = std::make_shared<sim::Resultado>(resultadoDoJson(json.value(QStringLiteral("depois")).toObject()));
    return resultado;
}

} // namespace

ComponenteBase::ComponenteBase(sim::Componente tipo) : m_tipo(tipo)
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
    const QString chaveXml = m_tipo == sim::Componente::CTe ? QStringLiteral("Kit/DiretorioXmlTomadorServico")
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
    m_autoridadesEmail = autoridades.isEmpty() || !QDir::isRelativePath(autoridades) ? autoridades
                                                                                     : QDir(base).filePath(autoridades);
    m_validarChave = ligado(ini, QStringLiteral("Simulador/ValidarChave"));
    m_validarAmbiente = ligado(ini, QStringLiteral("Simulador/ValidarAmbiente"));
    m_validarEmitente = ligado(ini, QStringLiteral("Simulador/ValidarEmitente"));
    m_validarModo = ligado(ini, QStringLiteral("Simulador/ValidarModo"));
    m_validarAssinatura = ligado(ini, QStringLiteral("Simulador/ValidarAssinatura"));
    m_csrt = ini.value(QStringLiteral("Simulador/CSRT")).toString();

    sim::SefazSimulada& autoridade = sefaz();
    const QString estado = ini.value(QStringLiteral("Simulador/Estado")).toString();
    if (!estado.isEmpty())
        autoridade.abrirEstado(QDir::isRelativePath(estado) ? QDir(base).filePath(estado) : estado);
    const QString fuso = ini.value(QStringLiteral("Simulador/Fuso")).toString().trimmed();
    if (!fuso.isEmpty()) {
        const QDateTime referencia = QDateTime::fromString(QStringLiteral("2000-01-01T00:00:00") + fuso, Qt::ISODate);
        if (referencia.isValid())
            autoridade.dados().fusoSegundos = referencia.offsetFromUtc();
    }
    const QString relogio = ini.value(QStringLiteral("Simulador/Relogio")).toString().trimmed();
    if (!relogio.isEmpty())
        autoridade.roteiro().relogio(QDateTime::fromString(relogio, Qt::ISODate));
    const QString cenario = ini.value(QStringLiteral("Simulador/Cenario")).toString();
    if (!cenario.isEmpty())
        aplicarCenario(QDir::isRelativePath(cenario) ? QDir(base).filePath(cenario) : cenario);
    m_configurado = true;
}

void ComponenteBase::aplicarCenario(const QString& arquivo)
{
    QFile leitura(arquivo);
    if (!leitura.open(QIODevice::ReadOnly))
        throw ErroKit(QStringLiteral("Cenário do simulador não encontrado: %1").arg(arquivo));
    QJsonParseError erro;
    const QJsonObject cenario = QJsonDocument::fromJson(leitura.readAll(), &erro).object();
    if (erro.error != QJsonParseError::NoError)
        throw ErroKit(QStringLiteral("Cenário do simulador inválido (%1): %2").arg(arquivo, erro.errorString()));
    sim::Roteiro& roteiro = sefaz().roteiro();
    if (cenario.contains(QStringLiteral("relogio")))
        roteiro.relogio(QDateTime::fromString(cenario.value(QStringLiteral("relogio")).toString(), Qt::ISODate));
    for (const QJsonValue& valor : cenario.value(QStringLiteral("status")).toArray()) {
        const QJsonObject s = valor.toObject();
        roteiro.status(componenteDoTexto(s.value(QStringLiteral("componente")).toString()),
                       s.value(QStringLiteral("uf")).toString(), s.value(QStringLiteral("servico")).toString(),
                       s.value(QStringLiteral("cStat")).toString(), s.value(QStringLiteral("xMotivo")).toString(),
                       s.value(QStringLiteral("indisponivel")).toBool());
    }
    for (const QJsonValue& valor : cenario.value(QStringLiteral("regras")).toArray()) {
        const QJsonObject r = valor.toObject();
        roteiro.proxima(componenteDoTexto(r.value(QStringLiteral("componente")).toString()),
                        r.value(QStringLiteral("operacao")).toString(), r.value(QStringLiteral("chave")).toString(),
                        resultadoDoJson(r.value(QStringLiteral("resultado")).toObject()),
                        r.value(QStringLiteral("vezes")).toInt(1));
    }
}

void ComponenteBase::exigirConfigurado() const
{
    if (!m_configurado)
        throw ErroKit(QStringLiteral("Componente %1 não configurado").arg(sim::nomeComponente(m_tipo)));
}

sim::Contexto ComponenteBase::contexto(bool ignorarModo) const
{
    sim::Contexto c;
    c.componente = m_tipo;
    c.ambiente = int(m_ambiente);
    c.cnpj = sim::somenteDigitos(m_cnpj);
    c.uf = m_uf;
    c.modo = modoAtual();
    c.ignorarModo = ignorarModo;
    c.diretorioXml = m_diretorioXml;
    c.validarChave = m_validarChave;
    c.validarAmbiente = m_validarAmbiente;
    c.validarEmitente = m_validarEmitente;
    c.validarModo = m_validarModo;
    c.validarAssinatura = m_validarAssinatura;
    c.csrt = m_csrt;
    return c;
}

void ComponenteBase::registrarNoLog(const sim::Chamada& chamada) const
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
                              .arg(chamada.quando.toString(Qt::ISODate), sim::nomeComponente(chamada.componente),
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
    sim::Chamada chamada;
    chamada.quando = sefaz().agora();
    chamada.componente = m_tipo;
    chamada.operacao = operacao;
    chamada.argumentos = argumentos;
    try {
        chamada.resposta = trabalho();
    } catch (const platform::Error& erro) {
        operacaoEmAndamento() = false;
        chamada.erro = erro.message();
        sefaz().dados().diario.append(chamada);
        registrarNoLog(chamada);
        throw;
    } catch (...) {
        operacaoEmAndamento() = false;
        throw;
    }
    operacaoEmAndamento() = false;
    sefaz().dados().diario.append(chamada);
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

void ComponenteBase::trocarModo(int modo, const std::function<void()>& aplicar)
{
    const auto falha = sefaz().dados().falhasTrocaModo.constFind(int(m_tipo));
    if (falha != sefaz().dados().falhasTrocaModo.constEnd() && modo != modoAtual())
        throw ErroKit(*falha);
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
        return sim::statusServico(sefaz(), contexto());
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

    sim::Email registro;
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
            const auto falha = sefaz().dados().falhasEmail.constFind(destino.toLower());
            if (falha != sefaz().dados().falhasEmail.constEnd())
                throw ErroKit(QStringLiteral("Falha no envio de e-mail para %1: %2").arg(destino, *falha));
        }
        enviarEmailSmtp(mensagem);
        registro.enviado = true;
    } catch (const ErroKit& erro) {
        registro.erro = erro.message();
        sefaz().dados().caixaSaida.append(registro);
        throw;
    }
    sefaz().dados().caixaSaida.append(registro);
}

void ComponenteBase::exportarPdf(const QString& xml, const QString& layout, const QString& arquivoPdf, int formato)
{
    if (formato != 1)
        throw ErroKit(QStringLiteral("Formato de exportação não suportado: %1").arg(formato));
    if (!layout.trimmed().isEmpty() && !QFileInfo(QDir::fromNativeSeparators(layout)).isFile())
        throw ErroKit(QStringLiteral("Arquivo de layout não encontrado: %1").arg(layout));
    if (arquivoPdf.trimmed().isEmpty())
        throw ErroKit(QStringLiteral("Arquivo PDF não informado"));
    const sim::EstadoDocumento estado = sim::estadoDocumento(sefaz(), chaveDoXml(m_tipo, xml));
    report::writePdf(documentoAuxiliar(m_tipo, xml, estado, m_logotipo), arquivoPdf);
}

void ComponenteBase::imprimir(const QString& xml, const QString& layout, const QString& impressora)
{
    if (!layout.trimmed().isEmpty() && !QFileInfo(QDir::fromNativeSeparators(layout)).isFile())
        throw ErroKit(QStringLiteral("Arquivo de layout não encontrado: %1").arg(layout));
    const auto falha = sefaz().dados().falhasImpressao.constFind(impressora);
    if (falha != sefaz().dados().falhasImpressao.constEnd())
        throw ErroKit(*falha);
    const QString chave = chaveDoXml(m_tipo, xml);
    const report::Document documento =
        documentoAuxiliar(m_tipo, xml, sim::estadoDocumento(sefaz(), chave), m_logotipo);
    // A test's print capture (or an empty printer name) prints through the report layer's handler;
    // a named printer must exist.
    if (impressora.isEmpty() || report::printHandler()) {
        for (int copia = 0; copia < m_copias; ++copia)
            report::printDocument(documento);
    } else {
        if (!QPrinterInfo::availablePrinterNames().contains(impressora))
            throw ErroKit(QStringLiteral("Impressora não encontrada: %1").arg(impressora));
        QPrinter impressoraQt;
        impressoraQt.setPrinterName(impressora);
        impressoraQt.setCopyCount(m_copias);
        report::print(documento, impressoraQt);
    }
    sefaz().dados().impressoes.append({m_tipo, impressora, chave, layout, m_copias});
}

} // namespace kit
