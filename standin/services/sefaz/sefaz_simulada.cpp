#include "standin/services/sefaz/sefaz_simulada.h"

#include "standin/services/sefaz/autoridade.h"
#include "standin/services/sefaz/autoridade_interna.h"
#include "standin/services/sefaz/sefaz_dados.h"

#include "platform/core/error.h"
#include "platform/kit/identificacao.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace standin::sefaz {

namespace {

QJsonArray lista(const QStringList& textos)
{
    return QJsonArray::fromStringList(textos);
}

QStringList textos(const QJsonValue& valor)
{
    QStringList resultado;
    for (const QJsonValue& item : valor.toArray())
        resultado.append(item.toString());
    return resultado;
}

QString chaveStatus(Componente componente, const QString& uf, const QString& servico)
{
    return nomeComponente(componente) + QLatin1Char('|') + uf.toUpper() + QLatin1Char('|') + servico.toLower();
}

} // namespace

QString nomeComponente(Componente componente)
{
    switch (componente) {
    case Componente::NFe:
        return QStringLiteral("NF-e");
    case Componente::CTe:
        return QStringLiteral("CT-e");
    case Componente::MDFe:
        return QStringLiteral("MDF-e");
    }
    return {};
}

// --- persistence ---------------------------------------------------------------------------------

QJsonObject DocumentoSim::json() const
{
    QJsonArray listaEventos;
    for (const Evento& evento : eventos)
        listaEventos.append(QJsonObject{{QStringLiteral("tpEvento"), evento.tpEvento},
                                        {QStringLiteral("nSeqEvento"), evento.nSeqEvento},
                                        {QStringLiteral("nProt"), evento.nProt},
                                        {QStringLiteral("dhEvento"), evento.dhEvento},
                                        {QStringLiteral("dhRegEvento"), evento.dhRegEvento},
                                        {QStringLiteral("justificativa"), evento.justificativa},
                                        {QStringLiteral("xml"), evento.xml}});
    return {{QStringLiteral("componente"), int(componente)}, {QStringLiteral("chave"), chave},
            {QStringLiteral("tpAmb"), tpAmb},                {QStringLiteral("tpEmis"), tpEmis},
            {QStringLiteral("cUF"), cUF},                    {QStringLiteral("modelo"), modelo},
            {QStringLiteral("serie"), serie},                {QStringLiteral("numero"), numero},
            {QStringLiteral("cnpj"), cnpj},                  {QStringLiteral("dhEmi"), dhEmi},
            {QStringLiteral("xml"), xml},                    {QStringLiteral("situacao"), situacao},
            {QStringLiteral("cStat"), cStat},                {QStringLiteral("xMotivo"), xMotivo},
            {QStringLiteral("nProt"), nProt},                {QStringLiteral("dhRecbto"), dhRecbto},
            {QStringLiteral("recibo"), recibo},              {QStringLiteral("consultasRestantes"), consultasRestantes},
            {QStringLiteral("finalTipo"), finalTipo},        {QStringLiteral("finalCStat"), finalCStat},
            {QStringLiteral("finalXMotivo"), finalXMotivo},  {QStringLiteral("eventos"), listaEventos}};
}

DocumentoSim DocumentoSim::deJson(const QJsonObject& json)
{
    DocumentoSim d;
    d.componente = Componente(json.value(QStringLiteral("componente")).toInt());
    d.chave = json.value(QStringLiteral("chave")).toString();
    d.tpAmb = json.value(QStringLiteral("tpAmb")).toInt();
    d.tpEmis = json.value(QStringLiteral("tpEmis")).toInt();
    d.cUF = json.value(QStringLiteral("cUF")).toInt();
    d.modelo = json.value(QStringLiteral("modelo")).toInt();
    d.serie = json.value(QStringLiteral("serie")).toInt();
    d.numero = json.value(QStringLiteral("numero")).toInt();
    d.cnpj = json.value(QStringLiteral("cnpj")).toString();
    d.dhEmi = json.value(QStringLiteral("dhEmi")).toString();
    d.xml = json.value(QStringLiteral("xml")).toString();
    d.situacao = json.value(QStringLiteral("situacao")).toString();
    d.cStat = json.value(QStringLiteral("cStat")).toString();
    d.xMotivo = json.value(QStringLiteral("xMotivo")).toString();
    d.nProt = json.value(QStringLiteral("nProt")).toString();
    d.dhRecbto = json.value(QStringLiteral("dhRecbto")).toString();
    d.recibo = json.value(QStringLiteral("recibo")).toString();
    d.consultasRestantes = json.value(QStringLiteral("consultasRestantes")).toInt();
    d.finalTipo = json.value(QStringLiteral("finalTipo")).toString();
    d.finalCStat = json.value(QStringLiteral("finalCStat")).toString();
    d.finalXMotivo = json.value(QStringLiteral("finalXMotivo")).toString();
    for (const QJsonValue& valor : json.value(QStringLiteral("eventos")).toArray()) {
        const QJsonObject e = valor.toObject();
        Evento evento;
        evento.tpEvento = e.value(QStringLiteral("tpEvento")).toString();
        evento.nSeqEvento = e.value(QStringLiteral("nSeqEvento")).toInt();
        evento.nProt = e.value(QStringLiteral("nProt")).toString();
        evento.dhEvento = e.value(QStringLiteral("dhEvento")).toString();
        evento.dhRegEvento = e.value(QStringLiteral("dhRegEvento")).toString();
        evento.justificativa = e.value(QStringLiteral("justificativa")).toString();
        evento.xml = e.value(QStringLiteral("xml")).toString();
        d.eventos.append(evento);
    }
    return d;
}

QJsonObject ReciboSim::json() const
{
    QJsonObject listaRecusas;
    for (auto i = recusas.cbegin(); i != recusas.cend(); ++i)
        listaRecusas.insert(i.key(), i.value());
    return {{QStringLiteral("nRec"), nRec},
            {QStringLiteral("chaves"), lista(chaves)},
            {QStringLiteral("recusas"), listaRecusas},
            {QStringLiteral("omitir"), lista(omitir)},
            {QStringLiteral("consultasRestantes"), consultasRestantes}};
}

ReciboSim ReciboSim::deJson(const QJsonObject& json)
{
    ReciboSim r;
    r.nRec = json.value(QStringLiteral("nRec")).toString();
    r.chaves = textos(json.value(QStringLiteral("chaves")));
    const QJsonObject recusas = json.value(QStringLiteral("recusas")).toObject();
    for (auto i = recusas.begin(); i != recusas.end(); ++i)
        r.recusas.insert(i.key(), i.value().toString());
    r.omitir = textos(json.value(QStringLiteral("omitir")));
    r.consultasRestantes = json.value(QStringLiteral("consultasRestantes")).toInt();
    return r;
}

QJsonObject FaixaInutilizada::json() const
{
    return {{QStringLiteral("cnpj"), cnpj},     {QStringLiteral("modelo"), modelo}, {QStringLiteral("serie"), serie},
            {QStringLiteral("ano"), ano},       {QStringLiteral("inicio"), inicio}, {QStringLiteral("fim"), fim},
            {QStringLiteral("nProt"), nProt}};
}

FaixaInutilizada FaixaInutilizada::deJson(const QJsonObject& f)
{
    return {f.value(QStringLiteral("cnpj")).toString(), f.value(QStringLiteral("modelo")).toInt(),
            f.value(QStringLiteral("serie")).toInt(),   f.value(QStringLiteral("ano")).toInt(),
            f.value(QStringLiteral("inicio")).toInt(),  f.value(QStringLiteral("fim")).toInt(),
            f.value(QStringLiteral("nProt")).toString()};
}

QByteArray EstadoSefaz::serializar() const
{
    QJsonArray docs;
    for (const DocumentoSim& d : documentos)
        docs.append(d.json());
    QJsonArray recs;
    for (const ReciboSim& r : recibos)
        recs.append(r.json());
    QJsonArray faixas;
    for (const FaixaInutilizada& f : inutilizadas)
        faixas.append(f.json());
    QJsonObject cont;
    for (auto i = contadores.cbegin(); i != contadores.cend(); ++i)
        cont.insert(i.key(), double(i.value()));
    return QJsonDocument(QJsonObject{{QStringLiteral("documentos"), docs},
                                     {QStringLiteral("recibos"), recs},
                                     {QStringLiteral("inutilizadas"), faixas},
                                     {QStringLiteral("contadores"), cont}})
        .toJson(QJsonDocument::Compact);
}

EstadoSefaz EstadoSefaz::ler(const QByteArray& dados)
{
    EstadoSefaz estado;
    QJsonParseError erro;
    const QJsonDocument documento = QJsonDocument::fromJson(dados, &erro);
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        throw ErroEstado(QStringLiteral("Estado da SEFAZ simulada ilegível: %1").arg(erro.errorString()));
    const QJsonObject raiz = documento.object();
    for (const QJsonValue& valor : raiz.value(QStringLiteral("documentos")).toArray()) {
        const DocumentoSim d = DocumentoSim::deJson(valor.toObject());
        estado.documentos.insert(d.chave, d);
    }
    for (const QJsonValue& valor : raiz.value(QStringLiteral("recibos")).toArray()) {
        const ReciboSim r = ReciboSim::deJson(valor.toObject());
        estado.recibos.insert(r.nRec, r);
    }
    for (const QJsonValue& valor : raiz.value(QStringLiteral("inutilizadas")).toArray())
        estado.inutilizadas.append(FaixaInutilizada::deJson(valor.toObject()));
    const QJsonObject cont = raiz.value(QStringLiteral("contadores")).toObject();
    for (auto i = cont.begin(); i != cont.end(); ++i)
        estado.contadores.insert(i.key(), qint64(i.value().toDouble()));
    return estado;
}

// The state as the file holds it, or as memory holds it. `trabalho` works on a copy, kept (and
// written back) only when it ends without an error: nothing is left half-changed. A file that went
// missing or empty since the authority opened it is an authority that lost its memory: reported,
// never taken for a new one.
void SefazSimulada::Dados::acessar(bool gravar, const std::function<void(EstadoSefaz&)>& trabalho)
{
    if (armazem) {
        armazem->acessar(gravar, trabalho);
        return;
    }
    EstadoSefaz copia = estado;
    trabalho(copia);
    if (gravar)
        estado = std::move(copia);
}

void SefazSimulada::Dados::transacao(const std::function<void(EstadoSefaz&)>& alterar)
{
    acessar(true, alterar);
}

void SefazSimulada::Dados::leitura(const std::function<void(const EstadoSefaz&)>& ler)
{
    acessar(false, [&ler](EstadoSefaz& estado) { ler(estado); });
}

std::optional<Resultado> SefazSimulada::Dados::proximoResultado(Componente componente, const QString& operacao,
                                                               const QString& chave)
{
    for (const QString& alvo : {chave, QStringLiteral("*")}) {
        auto fila = roteiros.find({int(componente), operacao.toLower(), alvo});
        if (fila == roteiros.end() || fila->second.empty())
            continue;
        Resultado resultado = fila->second.front();
        fila->second.pop_front();
        return resultado;
    }
    return std::nullopt;
}

// --- scripting and inspection --------------------------------------------------------------------

void Roteiro::proxima(Componente componente, const QString& operacao, const QString& chave,
                      const Resultado& resultado, int vezes)
{
    QMutexLocker trava(&m_sefaz.dados().trava);
    auto& fila = m_sefaz.dados().roteiros[{int(componente), operacao.toLower(), chave.isEmpty() ? QStringLiteral("*") : chave}];
    for (int i = 0; i < vezes; ++i)
        fila.push_back(resultado);
}

void Roteiro::status(Componente componente, const QString& uf, const QString& servico, const QString& cStat,
                     const QString& xMotivo, bool indisponivel)
{
    QMutexLocker trava(&m_sefaz.dados().trava);
    m_sefaz.dados().status.insert(chaveStatus(componente, uf, servico), {cStat, xMotivo, indisponivel});
}

void Roteiro::relogio(const QDateTime& momento)
{
    QMutexLocker trava(&m_sefaz.dados().trava);
    m_sefaz.dados().relogioFixo = momento;
    m_sefaz.dados().avancoMs = 0;
    if (momento.isValid())
        m_sefaz.dados().fusoSegundos = momento.offsetFromUtc();
}

namespace {

Componente componenteDoTexto(const QString& texto)
{
    const QString t = texto.toLower().remove(QLatin1Char('-'));
    if (t == QLatin1String("mdfe"))
        return Componente::MDFe;
    if (t == QLatin1String("cte"))
        return Componente::CTe;
    return Componente::NFe;
}

Resultado::Tipo tipoDoTexto(const QString& texto)
{
    static const QHash<QString, Resultado::Tipo> tipos = {
        {QStringLiteral("autorizar"), Resultado::Autorizar},
        {QStringLiteral("rejeitar"), Resultado::Rejeitar},
        {QStringLiteral("denegar"), Resultado::Denegar},
        {QStringLiteral("emprocessamento"), Resultado::EmProcessamento},
        {QStringLiteral("duplicidade"), Resultado::Duplicidade},
        {QStringLiteral("tempoesgotado"), Resultado::TempoEsgotado},
        {QStringLiteral("respostaperdida"), Resultado::RespostaPerdida},
        {QStringLiteral("http500"), Resultado::Http500},
        {QStringLiteral("falhasoap"), Resultado::FalhaSoap},
        {QStringLiteral("epec468"), Resultado::Epec468},
        {QStringLiteral("omitirdorecibo"), Resultado::OmitirDoRecibo},
    };
    const auto tipo = tipos.constFind(texto.toLower());
    if (tipo == tipos.constEnd())
        throw platform::Error(QStringLiteral("Cenário da SEFAZ simulada: resultado desconhecido \"%1\"").arg(texto));
    return *tipo;
}

Resultado resultadoDoJson(const QJsonObject& json)
{
    Resultado resultado;
    resultado.tipo = tipoDoTexto(json.value(QStringLiteral("tipo")).toString(QStringLiteral("Autorizar")));
    resultado.cStat = json.value(QStringLiteral("cStat")).toString();
    resultado.xMotivo = json.value(QStringLiteral("xMotivo")).toString();
    resultado.mensagem = json.value(QStringLiteral("mensagem")).toString();
    resultado.consultas = json.value(QStringLiteral("consultas")).toInt();
    resultado.atrasoMs = json.value(QStringLiteral("atrasoMs")).toInt();
    if (json.contains(QStringLiteral("depois")))
        resultado.depois = std::make_shared<Resultado>(resultadoDoJson(json.value(QStringLiteral("depois")).toObject()));
    return resultado;
}

} // namespace

void Roteiro::cenario(const QByteArray& json)
{
    QJsonParseError erro;
    const QJsonDocument documento = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        throw platform::Error(QStringLiteral("Cenário da SEFAZ simulada inválido: %1").arg(erro.errorString()));
    const QJsonObject cenario = documento.object();
    if (cenario.contains(QStringLiteral("relogio")))
        relogio(QDateTime::fromString(cenario.value(QStringLiteral("relogio")).toString(), Qt::ISODate));
    for (const QJsonValue& valor : cenario.value(QStringLiteral("status")).toArray()) {
        const QJsonObject s = valor.toObject();
        status(componenteDoTexto(s.value(QStringLiteral("componente")).toString()), s.value(QStringLiteral("uf")).toString(),
               s.value(QStringLiteral("servico")).toString(QStringLiteral("normal")),
               s.value(QStringLiteral("cStat")).toString(), s.value(QStringLiteral("xMotivo")).toString(),
               s.value(QStringLiteral("indisponivel")).toBool());
    }
    for (const QJsonValue& valor : cenario.value(QStringLiteral("regras")).toArray()) {
        const QJsonObject r = valor.toObject();
        proxima(componenteDoTexto(r.value(QStringLiteral("componente")).toString()),
                r.value(QStringLiteral("operacao")).toString(), r.value(QStringLiteral("chave")).toString(),
                resultadoDoJson(r.value(QStringLiteral("resultado")).toObject()), r.value(QStringLiteral("vezes")).toInt(1));
    }
}

void Roteiro::limpar()
{
    QMutexLocker trava(&m_sefaz.dados().trava);
    m_sefaz.dados().roteiros.clear();
    m_sefaz.dados().status.clear();
}

EstadoDocumento Inspecao::estado(const QString& chave) const
{
    QMutexLocker trava(&m_sefaz.dados().trava);
    return estadoDocumento(const_cast<SefazSimulada&>(m_sefaz), chave);
}

QList<Atendimento> Inspecao::atendimentos() const
{
    QMutexLocker trava(&m_sefaz.dados().trava);
    return m_sefaz.dados().atendimentos;
}

QList<Atendimento> Inspecao::atendimentos(const QString& servico) const
{
    QList<Atendimento> encontrados;
    for (const Atendimento& a : atendimentos())
        if (a.servico.compare(servico, Qt::CaseInsensitive) == 0)
            encontrados.append(a);
    return encontrados;
}

// --- the authority -------------------------------------------------------------------------------

SefazSimulada::SefazSimulada() : m_dados(std::make_unique<Dados>()), m_roteiro(*this), m_inspecao(*this) {}

SefazSimulada::SefazSimulada(const QString& arquivoEstado, bool primeiraExecucao) : SefazSimulada()
{
    abrirEstado(arquivoEstado, primeiraExecucao);
}

SefazSimulada::~SefazSimulada() = default;

ConfiguracaoSefaz& SefazSimulada::configuracao()
{
    return m_dados->configuracao;
}

QString SefazSimulada::arquivoEstado() const
{
    return m_dados->arquivo;
}

void SefazSimulada::abrirEstado(const QString& arquivo, bool primeiraExecucao)
{
    if (arquivo.isEmpty())
        return;
    QMutexLocker trava(&m_dados->trava);
    const QString absoluto = QFileInfo(arquivo).absoluteFilePath();
    if (m_dados->arquivo == absoluto)
        return;
    if (!m_dados->arquivo.isEmpty())
        throw platform::Error(QStringLiteral("A SEFAZ simulada já usa o estado %1; não é possível trocar para %2")
                                  .arg(m_dados->arquivo, absoluto));
    QDir().mkpath(QFileInfo(absoluto).absolutePath());
    // Only a first run creates the file; a file that is there must be read, whatever it holds. A
    // missing file on a later run is an authority that lost its memory: it would give again the
    // protocols it gave.
    ArmazemEstado::preparar(absoluto, primeiraExecucao);
    m_dados->arquivo = absoluto;
    m_dados->armazem = std::make_unique<ArmazemEstado>(absoluto);
    // Documents kept in memory before the file was named (none, as a rule) are kept in it.
    const EstadoSefaz anterior = m_dados->estado;
    try {
        m_dados->transacao([&anterior](EstadoSefaz& estado) {
            for (const DocumentoSim& d : anterior.documentos)
                if (!estado.documentos.contains(d.chave))
                    estado.documentos.insert(d.chave, d);
        });
    } catch (...) {
        m_dados->arquivo.clear();
        m_dados->armazem.reset();
        throw;
    }
}

QDateTime SefazSimulada::agora() const
{
    const QDateTime base = m_dados->relogioFixo.isValid() ? m_dados->relogioFixo : QDateTime::currentDateTimeUtc();
    return base.addMSecs(m_dados->avancoMs).toOffsetFromUtc(m_dados->fusoSegundos);
}

QString SefazSimulada::ReceberEventoMDFe(const QString& eventoAssinado)
{
    QMutexLocker trava(&m_dados->trava);
    const auto texto = [&eventoAssinado](const char* nome) {
        const QRegularExpression padrao(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
        return padrao.match(eventoAssinado).captured(1);
    };
    Contexto contexto;
    contexto.componente = Componente::MDFe;
    contexto.ambiente = texto("tpAmb") == QLatin1String("1") ? 0 : 1;
    contexto.cnpj = texto("CNPJ").isEmpty() ? texto("CPF") : texto("CNPJ");
    contexto.uf = kit::siglaUF(texto("chMDFe").left(2).toInt());
    contexto.configuracao = m_dados->configuracao;
    const kit::ServicoSefaz& servico = *kit::servicoSefaz(kit::TipoDocumento::MDFe, kit::OperacaoSefaz::Evento);
    if (const auto recusa = interno::verificarEsquemaPedido(servico, eventoAssinado))
        return respostaRecusada(*this, contexto, servico.operacao, recusa->cStat, recusa->xMotivo, eventoAssinado);
    return receberEventoMDFe(*this, contexto, eventoAssinado);
}

StatusServico statusDoServico(SefazSimulada& sefaz, Componente componente, const QString& uf, const QString& servico)
{
    const auto& status = sefaz.dados().status;
    const auto encontrado = status.constFind(chaveStatus(componente, uf, servico));
    if (encontrado != status.constEnd())
        return *encontrado;
    return {QStringLiteral("107"), QStringLiteral("Servico em Operacao"), false};
}

} // namespace standin::sefaz
