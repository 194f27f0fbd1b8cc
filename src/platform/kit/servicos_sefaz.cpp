#include "platform/kit/servicos_sefaz.h"

#include <QSettings>

namespace kit {

namespace {

const QList<ServicoSefaz>& catalogo()
{
    using O = OperacaoSefaz;
    static const QList<ServicoSefaz> servicos = {
        {TipoDocumento::MDFe, O::Autorizacao, QStringLiteral("MDFeRecepcaoSinc"), QStringLiteral("mdfeRecepcao"),
         QStringLiteral("3.00"), true},
        {TipoDocumento::MDFe, O::Consulta, QStringLiteral("MDFeConsulta"), QStringLiteral("mdfeConsultaMDF"),
         QStringLiteral("3.00"), false},
        {TipoDocumento::MDFe, O::Status, QStringLiteral("MDFeStatusServico"), QStringLiteral("mdfeStatusServicoMDF"),
         QStringLiteral("3.00"), false},
        {TipoDocumento::MDFe, O::Evento, QStringLiteral("MDFeRecepcaoEvento"), QStringLiteral("mdfeRecepcaoEvento"),
         QStringLiteral("3.00"), false},
        {TipoDocumento::MDFe, O::NaoEncerrados, QStringLiteral("MDFeConsNaoEnc"), QStringLiteral("mdfeConsNaoEnc"),
         QStringLiteral("3.00"), false},
        {TipoDocumento::CTe, O::Autorizacao, QStringLiteral("CTeRecepcaoSincV4"), QStringLiteral("cteRecepcao"),
         QStringLiteral("4.00"), true},
        {TipoDocumento::CTe, O::Consulta, QStringLiteral("CTeConsultaV4"), QStringLiteral("cteConsultaCT"),
         QStringLiteral("4.00"), false},
        {TipoDocumento::CTe, O::Status, QStringLiteral("CTeStatusServicoV4"), QStringLiteral("cteStatusServicoCT"),
         QStringLiteral("4.00"), false},
        {TipoDocumento::CTe, O::Evento, QStringLiteral("CTeRecepcaoEventoV4"), QStringLiteral("cteRecepcaoEvento"),
         QStringLiteral("4.00"), false},
        {TipoDocumento::NFe, O::Autorizacao, QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote"),
         QStringLiteral("4.00"), false},
        {TipoDocumento::NFe, O::RetornoAutorizacao, QStringLiteral("NFeRetAutorizacao4"),
         QStringLiteral("nfeRetAutorizacaoLote"), QStringLiteral("4.00"), false},
        {TipoDocumento::NFe, O::Consulta, QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF"),
         QStringLiteral("4.00"), false},
        {TipoDocumento::NFe, O::Status, QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"),
         QStringLiteral("4.00"), false},
        {TipoDocumento::NFe, O::Evento, QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"),
         QStringLiteral("1.00"), false},
        {TipoDocumento::NFe, O::Inutilizacao, QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeInutilizacaoNF"),
         QStringLiteral("4.00"), false},
    };
    return servicos;
}

QString prefixo(TipoDocumento tipo)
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

// The official addresses the kit knows: the virtual authorizers' (SVRS serves every MDF-e; SVC-RS
// answers at SVRS's addresses).
QString urlOficial(TipoDocumento tipo, const QString& autorizador, Ambiente ambiente, const QString& servico)
{
    const bool homologacao = ambiente == Ambiente::Homologacao;
    if (tipo == TipoDocumento::MDFe && autorizador == QLatin1String("SVRS"))
        return QStringLiteral("https://%1.svrs.rs.gov.br/ws/%2/%2.asmx")
            .arg(homologacao ? QStringLiteral("mdfe-homologacao") : QStringLiteral("mdfe"), servico);
    if (tipo == TipoDocumento::CTe && (autorizador == QLatin1String("SVRS") || autorizador == QLatin1String("SVC-RS")))
        return QStringLiteral("https://%1.svrs.rs.gov.br/ws/%2/%2.asmx")
            .arg(homologacao ? QStringLiteral("cte-homologacao") : QStringLiteral("cte"), servico);
    if (tipo == TipoDocumento::NFe && (autorizador == QLatin1String("SVRS") || autorizador == QLatin1String("SVC-RS"))) {
        static const QHash<QString, QString> caminhos = {
            {QStringLiteral("NFeAutorizacao4"), QStringLiteral("NfeAutorizacao/NFeAutorizacao4.asmx")},
            {QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("NfeRetAutorizacao/NFeRetAutorizacao4.asmx")},
            {QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("NfeConsulta/NfeConsulta4.asmx")},
            {QStringLiteral("NFeStatusServico4"), QStringLiteral("NfeStatusServico/NfeStatusServico4.asmx")},
            {QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("recepcaoevento/recepcaoevento4.asmx")},
            {QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeinutilizacao/nfeinutilizacao4.asmx")},
        };
        return QStringLiteral("https://%1.svrs.rs.gov.br/ws/%2")
            .arg(homologacao ? QStringLiteral("nfe-homologacao") : QStringLiteral("nfe"), caminhos.value(servico));
    }
    if (tipo == TipoDocumento::NFe && autorizador == QLatin1String("SVC-AN") &&
        servico != QLatin1String("NFeInutilizacao4"))
        return QStringLiteral("https://%1.svc.fazenda.gov.br/%2/%2.asmx")
            .arg(homologacao ? QStringLiteral("hom") : QStringLiteral("www"), servico);
    return {};
}

} // namespace

QString ServicoSefaz::espacoNomes() const
{
    return QStringLiteral("http://www.portalfiscal.inf.br/%1/wsdl/%2").arg(prefixo(tipo), nome);
}

QString ServicoSefaz::elementoDados() const
{
    return prefixo(tipo) + QStringLiteral("DadosMsg");
}

QString ServicoSefaz::elementoCabecalho() const
{
    return tipo == TipoDocumento::NFe ? QString() : prefixo(tipo) + QStringLiteral("CabecMsg");
}

QString ServicoSefaz::elementoResultado() const
{
    return tipo == TipoDocumento::NFe ? QStringLiteral("nfeResultMsg") : metodo + QStringLiteral("Result");
}

QString ServicoSefaz::acao() const
{
    return espacoNomes() + QLatin1Char('/') + metodo;
}

const ServicoSefaz* servicoSefaz(TipoDocumento tipo, OperacaoSefaz operacao)
{
    for (const ServicoSefaz& servico : catalogo())
        if (servico.tipo == tipo && servico.operacao == operacao)
            return &servico;
    return nullptr;
}

const ServicoSefaz* servicoSefazPorNome(const QString& nome)
{
    for (const ServicoSefaz& servico : catalogo())
        if (servico.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &servico;
    return nullptr;
}

QList<ServicoSefaz> servicosSefaz(TipoDocumento tipo)
{
    QList<ServicoSefaz> servicos;
    for (const ServicoSefaz& servico : catalogo())
        if (servico.tipo == tipo)
            servicos.append(servico);
    return servicos;
}

void EnderecosSefaz::ler(const QSettings& ini)
{
    m_autorizadores.clear();
    m_urls.clear();
    for (const QString& chave : ini.allKeys()) {
        const qsizetype barra = chave.indexOf(QLatin1Char('/'));
        if (barra <= 0)
            continue;
        const QString secao = chave.left(barra);
        const QString nome = chave.mid(barra + 1);
        const QString valor = ini.value(chave).toString().trimmed();
        if (secao.compare(QLatin1String("Autorizadores"), Qt::CaseInsensitive) == 0)
            m_autorizadores.insert(nome.toUpper(), valor.toUpper());
        else if (secao.endsWith(QLatin1String("-Homologacao"), Qt::CaseInsensitive) ||
                 secao.endsWith(QLatin1String("-Producao"), Qt::CaseInsensitive))
            m_urls.insert(secao.toUpper() + QLatin1Char('/') + nome.toLower(), valor);
    }
}

QString EnderecosSefaz::autorizador(const QString& uf, const QString& contingencia) const
{
    if (!contingencia.isEmpty())
        return contingencia;
    const QString configurado = m_autorizadores.value(uf.trimmed().toUpper());
    return configurado.isEmpty() ? autorizadorPadrao(m_tipo, uf) : configurado;
}

QUrl EnderecosSefaz::url(const QString& autorizador, Ambiente ambiente, const QString& servico) const
{
    const QString configurado = m_urls.value(secao(autorizador, ambiente).toUpper() + QLatin1Char('/') + servico.toLower());
    return QUrl(configurado.isEmpty() ? urlOficial(m_tipo, autorizador, ambiente, servico) : configurado);
}

QString EnderecosSefaz::autorizadorPadrao(TipoDocumento tipo, const QString& uf)
{
    const QString sigla = uf.trimmed().toUpper();
    switch (tipo) {
    case TipoDocumento::MDFe:
        return QStringLiteral("SVRS");
    case TipoDocumento::CTe: {
        static const QStringList proprios = {QStringLiteral("MG"), QStringLiteral("MS"), QStringLiteral("MT"),
                                             QStringLiteral("PR"), QStringLiteral("SP")};
        static const QStringList svsp = {QStringLiteral("AP"), QStringLiteral("PE"), QStringLiteral("RR")};
        return proprios.contains(sigla) ? sigla : svsp.contains(sigla) ? QStringLiteral("SVSP") : QStringLiteral("SVRS");
    }
    case TipoDocumento::NFe: {
        static const QStringList proprios = {QStringLiteral("AM"), QStringLiteral("BA"), QStringLiteral("GO"),
                                             QStringLiteral("MG"), QStringLiteral("MS"), QStringLiteral("MT"),
                                             QStringLiteral("PE"), QStringLiteral("PR"), QStringLiteral("RS"),
                                             QStringLiteral("SP")};
        return proprios.contains(sigla)     ? sigla
               : sigla == QLatin1String("MA") ? QStringLiteral("SVAN")
                                               : QStringLiteral("SVRS");
    }
    }
    return QStringLiteral("SVRS");
}

QStringList EnderecosSefaz::autorizadoresVirtuais(TipoDocumento tipo)
{
    switch (tipo) {
    case TipoDocumento::MDFe:
        return {QStringLiteral("SVRS")};
    case TipoDocumento::CTe:
        return {QStringLiteral("SVRS"), QStringLiteral("SVSP"), QStringLiteral("SVC-RS"), QStringLiteral("SVC-SP"),
                QStringLiteral("EPEC")};
    case TipoDocumento::NFe:
        break;
    }
    return {QStringLiteral("SVRS"), QStringLiteral("SVAN"), QStringLiteral("SVC-AN"), QStringLiteral("SVC-RS"),
            QStringLiteral("EPEC")};
}

QString EnderecosSefaz::secao(const QString& autorizador, Ambiente ambiente)
{
    return autorizador + (ambiente == Ambiente::Homologacao ? QStringLiteral("-Homologacao") : QStringLiteral("-Producao"));
}

} // namespace kit
