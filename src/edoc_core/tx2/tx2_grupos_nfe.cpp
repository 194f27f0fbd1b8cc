/*
 * Appends groups of NF-e tags to a TX2 text held as a list of lines, taking the values from
 * queries bound to a note or to one of its items. Each group opens its queries through a scoped
 * guard, then frames the fields of each record between an INCLUIRPARTE and a SALVARPARTE line, or
 * writes them bare for the item's export fields. The payment group also depends on the lines
 * already in the list: it reads the intermediary indicator there and may take it out again. A
 * separate check at the end raises an error for a series that a natural person may not use.
 */
#include "edoc_core/tx2/tx2_grupos_nfe.h"

#include "edoc_core/exibir_log.h"
#include "edoc_core/tx2/nota_tecnica.h"
#include "edoc_core/tx2/tx2.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"

#include <QColor>
#include <utility>
#include <vector>

namespace {

const QString kIndicadorIntermediador = QStringLiteral("indIntermed_B25c");

// A parameter value and the names a query may give it.
using Parametros = std::vector<std::pair<QStringList, QVariant>>;

// Binds the parameters the query names, opens it, and closes it when the builder leaves, also
// after an error.
class Aberta
{
public:
    // The guard keeps only a reference, so the query must outlive it. The same query must not be
    // held by two guards at once, since the second would close and reopen it under the first.
    Aberta(db::Query& query, const Parametros& valores) : m_query(query)
    {
        // A query the caller left open is closed first, so that it runs again with the new values.
        m_query.close();
        // Names the query lacks are skipped, which lets one list serve queries with different
        // parameters.
        for (const auto& [nomes, valor] : valores)
            for (const QString& nome : nomes)
                if (db::Param* param = m_query.params().findParam(nome))
                    param->setValue(valor);
        m_query.open();
    }
    ~Aberta() { m_query.close(); }
    db::Query& operator*() const { return m_query; }
    db::Query* operator->() const { return &m_query; }

private:
    db::Query& m_query;
};

// Writes the record the query stands on and does not move the cursor; looping is left to the
// caller.
void escreverParte(QStringList& linhas, db::Query& query, const QString& parte)
{
    linhas.append(QStringLiteral("INCLUIRPARTE=") + parte);
    incluirCamposTX2(linhas, query);
    linhas.append(QStringLiteral("SALVARPARTE=") + parte);
}

// Starts from the first record wherever the cursor was, and adds nothing for an empty query.
void escreverPartes(QStringList& linhas, db::Query& query, const QString& parte)
{
    for (query.first(); !query.eof(); query.next())
        escreverParte(linhas, query, parte);
}

// The key of a TX2 line, compared without regard to case as the kit does.
bool linhaDaChave(const QString& linha, const QString& chave)
{
    // "INDINTERMED_B25C = 1" matches indIntermed_B25c, because the part before the first "=" is
    // trimmed as well.
    return linha.section(QLatin1Char('='), 0, 0).trimmed().compare(chave, Qt::CaseInsensitive) == 0;
}

// Card payment codes 16 to 19 exist from the validity date of technical note 2020.006 on.
bool meioPagamentoAntesDaVigencia(db::Query& pagamentos, const QDateTime& vigencia, const QDateTime& hoje)
{
    // Without a payment or a valid date there is nothing to refuse. The comparison is strict, so
    // the codes are accepted from the very moment of the validity date.
    if (pagamentos.isEmpty() || !vigencia.isValid() || !(hoje < vigencia))
        return false;
    pagamentos.first();
    const db::Field* tipo = pagamentos.findField(QStringLiteral("TPAG_YA02"));
    if (!tipo || tipo->isNull())
        return false;
    // Text that is no number is told apart from a code by this flag; " 17 " is trimmed and counts
    // as 17.
    bool numero = false;
    const int codigo = tipo->asString().trimmed().toInt(&numero);
    return numero && codigo >= 16 && codigo <= 19;
}

} // namespace

void incluirGrupoAutXML(QStringList& linhas, db::Query& Q_TagsNFeAutorizaXML, int id_nota)
{
    Aberta consulta(Q_TagsNFeAutorizaXML, {{{QStringLiteral("id_nota")}, id_nota}});
    escreverPartes(linhas, *consulta, QStringLiteral("AUTXML"));
}

void incluirGrupoExportacaoItem(QStringList& linhas, db::Query& Q_TagsNFeItemExportacao, int id_item_nota)
{
    Aberta consulta(Q_TagsNFeItemExportacao, {{{QStringLiteral("id_item_nota")}, id_item_nota}});
    if (!consulta->isEmpty())
        incluirCamposTX2(linhas, *consulta);
}

// Writes one detExport part per export origin, each wrapping its own ExportInd part and repeating
// the drawback number. With number 123 and two origins, the line nDraw_I51=123 appears twice. With
// no origin, a single detExport carries just the number; with neither, nothing is written.
void incluirGrupoExportacaoIndireta(QStringList& linhas, db::Query& Q_DetExportIndireta,
                                    db::Query& Q_buscaDrawBack, int id_item_nota)
{
    // Declared outside the block because the drawback query is closed again before the origins are
    // opened. A null or blank number stays empty and gives no nDraw_I51 line.
    QString drawback;
    {
        Aberta consulta(Q_buscaDrawBack, {{{QStringLiteral("id_item_nota")}, id_item_nota}});
        if (!consulta->isEmpty()) {
            const db::Field& numero = consulta->fieldByName(QStringLiteral("numero_drawnback"));
            if (!numero.isNull())
                drawback = numero.asString().trimmed();
        }
    }
    Aberta origens(Q_DetExportIndireta, {{{QStringLiteral("id_item_nota")}, id_item_nota}});
    if (origens->isEmpty()) {
        if (!drawback.isEmpty())
            linhas << QStringLiteral("INCLUIRPARTE=detExport") << QStringLiteral("nDraw_I51=") + drawback
                   << QStringLiteral("SALVARPARTE=detExport");
        return;
    }
    for (origens->first(); !origens->eof(); origens->next()) {
        linhas.append(QStringLiteral("INCLUIRPARTE=detExport"));
        if (!drawback.isEmpty())
            linhas.append(QStringLiteral("nDraw_I51=") + drawback);
        escreverParte(linhas, *origens, QStringLiteral("ExportInd"));
        linhas.append(QStringLiteral("SALVARPARTE=detExport"));
    }
}

void incluirGrupoImportacao(QStringList& linhas, db::Query& Q_TagsNFeItemIndicadorOrigemCombustivel,
                            int id_item_nota)
{
    Aberta consulta(Q_TagsNFeItemIndicadorOrigemCombustivel, {{{QStringLiteral("id_item_nota")}, id_item_nota}});
    escreverPartes(linhas, *consulta, QStringLiteral("LA18"));
}

// The line carrying the intermediary indicator must be in the list before this call. Card payments
// take precedence: when that query has records, the general payment query is not opened. Either
// way the YA parts come first and at most one YB part follows.
void incluirGrupoPagamento(QStringList& linhas, const ConsultasGruposNFe& consultas, int id_nota_fiscal,
                           const ContextoPagamentoNFe& contexto)
{
    QString indicador = QStringLiteral("0");
    for (const QString& linha : linhas)
        if (linhaDaChave(linha, kIndicadorIntermediador) && linha.section(QLatin1Char('='), 1).trimmed() == "1")
            indicador = QStringLiteral("1");

    // The server is asked for the environment only when the label is blank. The resulting text
    // also appears in the refusal message, while the queries get the letter derived from it.
    QString ambiente = contexto.rotuloAmbiente.trimmed();
    if (ambiente.isEmpty() && contexto.ambienteServidor)
        ambiente = contexto.ambienteServidor().trimmed();
    const QString letra = letraAmbiente(ambiente);
    const double empresa = contexto.empresaNota(id_nota_fiscal);
    const QString modelo = contexto.modeloDocumentoNota(id_nota_fiscal);
    const QString cnpjIntermediador = contexto.cnpjIntermediador(id_nota_fiscal);
    const QDateTime vigencia =
        consultarDataVigenciaNotaTecnica(QStringLiteral("2020.006"), modelo, letra, 1, empresa);
    const QDateTime hoje = BuscaDataHoraServidor();

    // Built anew on each call and capturing by reference, so queries opened after the indicator is
    // reset to "0" are bound to that value.
    const auto parametros = [&] {
        return Parametros{{{QStringLiteral("id_nota"), QStringLiteral("id_nota_fiscal")}, id_nota_fiscal},
                          {{QStringLiteral("ENVIOU_B25C")}, indicador},
                          {{QStringLiteral("CNPJ_INTERMED")}, cnpjIntermediador},
                          {{QStringLiteral("EMPRESA"), QStringLiteral("CODIGO_EMPRESA")}, empresa},
                          {{QStringLiteral("MODELO")}, modelo},
                          {{QStringLiteral("AMBIENTE")}, letra},
                          {{QStringLiteral("ID_PERFIL")}, contexto.perfilIntermediador(id_nota_fiscal)}};
    };
    // Refuses the note by logging the reason if there is a log, calling voltarDigitacao and then
    // leaving through Abort. Both callers run it before writing payment lines, so a refusal adds
    // none to the list.
    const auto recusarMeioPagamento = [&](db::Query& pagamentos) {
        if (!meioPagamentoAntesDaVigencia(pagamentos, vigencia, hoje))
            return;
        if (contexto.log)
            contexto.log->exibirLog(
                QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir "
                               "do dia ") +
                    vigencia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" para o ambiente de ") +
                    ambiente + QStringLiteral("."),
                QColor(Qt::red));
        contexto.voltarDigitacao(id_nota_fiscal);
        throw platform::Abort();
    };
    const bool saida = contexto.tipoDocumentoNota(id_nota_fiscal) == 1;

    {
        Aberta cartao(*consultas.Q_TagsNFePagamentoCartao, parametros());
        recusarMeioPagamento(*cartao);
        if (!cartao->isEmpty()) {
            // Opened before the YA parts are written, so an error in this query leaves the list as
            // it was.
            Aberta yb(*consultas.Q_Parte_YB, parametros());
            escreverPartes(linhas, *cartao, QStringLiteral("YA"));
            // An unknown validity date counts as a date long past.
            const bool desdeVigencia = !vigencia.isValid() || hoje >= vigencia;
            if (indicador == QLatin1String("1") && saida && desdeVigencia && !yb->isEmpty())
                escreverParte(linhas, *yb, QStringLiteral("YB"));
            return;
        }
    }

    // Without a card payment the intermediary indicator goes out only once the note is in force.
    if (!notaTecnicaEmVigor(vigencia, hoje)) {
        // The lines and the variable change together: with the indicator gone from the text, the
        // value "0" also keeps the YB part out below.
        linhas.removeIf([](const QString& linha) { return linhaDaChave(linha, kIndicadorIntermediador); });
        indicador = QStringLiteral("0");
    }
    Aberta parte(*consultas.Q_ParteNFe, parametros());
    recusarMeioPagamento(*parte);
    Aberta yb(*consultas.Q_Parte_YB, parametros());
    escreverPartes(linhas, *parte, QStringLiteral("YA"));
    if (indicador == QLatin1String("1") && saida && !yb->isEmpty())
        escreverParte(linhas, *yb, QStringLiteral("YB"));
}

// Both limits are allowed: 920 and 969 pass, 919 and 970 raise the error. For other issuers the
// series is not checked here.
void validarSerieEmitentePessoaFisica(int serie, bool pessoa_fisica)
{
    if (pessoa_fisica && (serie < 920 || serie > 969))
        throw platform::Error(QStringLiteral("Atenção! Série ") + QString::number(serie) +
                              QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de emitente "
                                             "utilize série entre 920 e 969"));
}
