#include "platform/kit/sefaz_simulada.h"

#include "platform/kit/autoridade.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/sefaz_dados.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace kit::sim {

namespace {

SefazSimulada* emUso = nullptr;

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
        faixas.append(QJsonObject{{QStringLiteral("cnpj"), f.cnpj},   {QStringLiteral("modelo"), f.modelo},
                                  {QStringLiteral("serie"), f.serie}, {QStringLiteral("ano"), f.ano},
                                  {QStringLiteral("inicio"), f.inicio}, {QStringLiteral("fim"), f.fim},
                                  {QStringLiteral("nProt"), f.nProt}});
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
    if (dados.trimmed().isEmpty())
        return estado;
    QJsonParseError erro;
    const QJsonDocument documento = QJsonDocument::fromJson(dados, &erro);
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        throw ErroKit(QStringLiteral("Estado do simulador da SEFAZ ilegível: %1").arg(erro.errorString()));
    const QJsonObject raiz = documento.object();
    for (const QJsonValue& valor : raiz.value(QStringLiteral("documentos")).toArray()) {
        const DocumentoSim d = DocumentoSim::deJson(valor.toObject());
        estado.documentos.insert(d.chave, d);
    }
    for (const QJsonValue& valor : raiz.value(QStringLiteral("recibos")).toArray()) {
        const ReciboSim r = ReciboSim::deJson(valor.toObject());
        estado.recibos.insert(r.nRec, r);
    }
    for (const QJsonValue& valor : raiz.value(QStringLiteral("inutilizadas")).toArray()) {
        const QJsonObject f = valor.toObject();
        estado.inutilizadas.append({f.value(QStringLiteral("cnpj")).toString(), f.value(QStringLiteral("modelo")).toInt(),
                                    f.value(QStringLiteral("serie")).toInt(), f.value(QStringLiteral("ano")).toInt(),
                                    f.value(QStringLiteral("inicio")).toInt(), f.value(QStringLiteral("fim")).toInt(),
                                    f.value(QStringLiteral("nProt")).toString()});
    }
    const QJsonObject cont = raiz.value(QStringLiteral("contadores")).toObject();
    for (auto i = cont.begin(); i != cont.end(); ++i)
        estado.contadores.insert(i.key(), qint64(i.value().toDouble()));
    return estado;
}

// The state as the file holds it (under its lock), or as memory holds it. `trabalho` works on a
// copy, kept (and written back) only when it ends without an error: nothing is left half-changed.
void SefazSimulada::Dados::acessar(bool gravar, const std::function<void(EstadoSefaz&)>& trabalho)
{
    if (arquivo.isEmpty()) {
        EstadoSefaz copia = estado;
        trabalho(copia);
        if (gravar)
            estado = std::move(copia);
        return;
    }
    QLockFile trava(arquivo + QStringLiteral(".lock"));
    trava.setStaleLockTime(30000);
    if (!trava.tryLock(30000))
        throw ErroKit(QStringLiteral("Estado do simulador da SEFAZ bloqueado por outro processo: %1").arg(arquivo));
    QFile leitura(arquivo);
    EstadoSefaz atual = leitura.open(QIODevice::ReadOnly) ? EstadoSefaz::ler(leitura.readAll()) : EstadoSefaz();
    leitura.close();
    trabalho(atual);
    if (!gravar)
        return;
    QSaveFile escrita(arquivo);
    if (!escrita.open(QIODevice::WriteOnly) || escrita.write(atual.serializar()) < 0 || !escrita.commit())
        throw ErroKit(QStringLiteral("Não foi possível gravar o estado do simulador da SEFAZ em %1").arg(arquivo));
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
    auto& fila = m_sefaz.dados().roteiros[{int(componente), operacao.toLower(), chave.isEmpty() ? QStringLiteral("*") : chave}];
    for (int i = 0; i < vezes; ++i)
        fila.push_back(resultado);
}

void Roteiro::status(Componente componente, const QString& uf, const QString& servico, const QString& cStat,
                     const QString& xMotivo, bool indisponivel)
{
    m_sefaz.dados().status.insert(chaveStatus(componente, uf, servico), {cStat, xMotivo, indisponivel});
}

void Roteiro::falharEmail(const QString& endereco, const QString& mensagem)
{
    m_sefaz.dados().falhasEmail.insert(endereco.trimmed().toLower(), mensagem);
}

void Roteiro::falharImpressao(const QString& impressora, const QString& mensagem)
{
    m_sefaz.dados().falhasImpressao.insert(impressora, mensagem);
}

void Roteiro::falharTrocaModo(Componente componente, const QString& mensagem)
{
    m_sefaz.dados().falhasTrocaModo.insert(int(componente), mensagem);
}

void Roteiro::relogio(const QDateTime& momento)
{
    m_sefaz.dados().relogioFixo = momento;
    m_sefaz.dados().avancoMs = 0;
    if (momento.isValid())
        m_sefaz.dados().fusoSegundos = momento.offsetFromUtc();
}

void Roteiro::limpar()
{
    SefazSimulada::Dados& d = m_sefaz.dados();
    d.roteiros.clear();
    d.status.clear();
    d.falhasEmail.clear();
    d.falhasImpressao.clear();
    d.falhasTrocaModo.clear();
}

QList<Chamada> Inspecao::diario() const
{
    return m_sefaz.dados().diario;
}

QStringList Inspecao::tx2Recebidos(Componente componente) const
{
    QStringList recebidos;
    for (const Chamada& chamada : m_sefaz.dados().diario)
        if (chamada.componente == componente &&
            (chamada.operacao == QLatin1String("ConverterTx2ParaXml") ||
             chamada.operacao == QLatin1String("GerarXMLporTX2") ||
             chamada.operacao == QLatin1String("ConverterLoteParaXml")) &&
            !chamada.argumentos.isEmpty())
            recebidos.append(chamada.argumentos.first());
    return recebidos;
}

QList<Email> Inspecao::caixaSaida() const
{
    return m_sefaz.dados().caixaSaida;
}

QList<Impressao> Inspecao::impressoes() const
{
    return m_sefaz.dados().impressoes;
}

QStringList Inspecao::arquivosGravados() const
{
    return m_sefaz.dados().arquivosGravados;
}

EstadoDocumento Inspecao::estado(const QString& chave) const
{
    return estadoDocumento(const_cast<SefazSimulada&>(m_sefaz), chave);
}

// --- the authority -------------------------------------------------------------------------------

SefazSimulada::SefazSimulada() : m_dados(std::make_unique<Dados>()), m_roteiro(*this), m_inspecao(*this) {}

SefazSimulada::SefazSimulada(const QString& arquivoEstado) : SefazSimulada()
{
    abrirEstado(arquivoEstado);
}

SefazSimulada::~SefazSimulada() = default;

SefazSimulada& SefazSimulada::atual()
{
    static SefazSimulada processo;
    return emUso ? *emUso : processo;
}

QString SefazSimulada::arquivoEstado() const
{
    return m_dados->arquivo;
}

void SefazSimulada::abrirEstado(const QString& arquivo)
{
    if (arquivo.isEmpty())
        return;
    const QString absoluto = QFileInfo(arquivo).absoluteFilePath();
    if (m_dados->arquivo == absoluto)
        return;
    if (!m_dados->arquivo.isEmpty())
        throw ErroKit(QStringLiteral("O simulador da SEFAZ já usa o estado %1; não é possível trocar para %2")
                          .arg(m_dados->arquivo, absoluto));
    QDir().mkpath(QFileInfo(absoluto).absolutePath());
    m_dados->arquivo = absoluto;
    // Documents sent before the file was named (none, as a rule) are kept in it.
    const EstadoSefaz anterior = m_dados->estado;
    m_dados->transacao([&anterior](EstadoSefaz& estado) {
        for (const DocumentoSim& d : anterior.documentos)
            if (!estado.documentos.contains(d.chave))
                estado.documentos.insert(d.chave, d);
    });
}

QDateTime SefazSimulada::agora() const
{
    const QDateTime base = m_dados->relogioFixo.isValid() ? m_dados->relogioFixo : QDateTime::currentDateTimeUtc();
    return base.addMSecs(m_dados->avancoMs).toOffsetFromUtc(m_dados->fusoSegundos);
}

QString SefazSimulada::ReceberEventoMDFe(const QString& eventoAssinado)
{
    const auto texto = [&eventoAssinado](const char* nome) {
        const QRegularExpression padrao(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
        return padrao.match(eventoAssinado).captured(1);
    };
    Contexto contexto;
    contexto.componente = Componente::MDFe;
    contexto.ambiente = texto("tpAmb") == QLatin1String("1") ? 0 : 1;
    contexto.cnpj = texto("CNPJ").isEmpty() ? texto("CPF") : texto("CNPJ");
    contexto.uf = siglaUF(texto("chMDFe").left(2).toInt());
    return receberEventoMDFe(*this, contexto, eventoAssinado);
}

SefazEmUso::SefazEmUso(SefazSimulada& sefaz) : m_anterior(emUso)
{
    emUso = &sefaz;
}

SefazEmUso::~SefazEmUso()
{
    emUso = m_anterior;
}

StatusServico statusDoServico(SefazSimulada& sefaz, Componente componente, const QString& uf, const QString& servico)
{
    const auto& status = sefaz.dados().status;
    const auto encontrado = status.constFind(chaveStatus(componente, uf, servico));
    if (encontrado != status.constEnd())
        return *encontrado;
    return {QStringLiteral("107"), QStringLiteral("Servico em Operacao"), false};
}

} // namespace kit::sim
