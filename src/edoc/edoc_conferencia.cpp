/*
 * Builds the listings of CT-e and notes that serve as conference copies. Each public function
 * picks a statement, a title and columns, and listar does the rest: it stores the ids under a key
 * in MERVA.CLAUSULA_IN and lets a table report run the statement that reads them back. The key
 * rows are shared state, so the key passed to listar must be the one its statement filters on.
 */
#include "edoc/edoc_conferencia.h"

#include "frame/U_MERVA.h"
#include "platform/db/query.h"
#include "platform/report/table_report.h"

namespace edoc {

namespace {

report::Document listar(int chave, const QList<double>& ids, const QString& sql, const QString& titulo,
                        const QList<report::ReportColumn>& colunas)
{
    // Key 5 serves both the electronic CT-e and the notes, so ids left from one listing would
    // otherwise be looked up in the next. With no ids the key stays empty and the statement finds
    // no rows.
    LimpaClausulaIn(chave);
    for (const double id : ids)
        InsereClausulaIn(chave, id);
    db::Query documentos;
    documentos.setSqlText(sql);
    report::TableReport relatorio;
    relatorio.title = titulo;
    relatorio.orientation = QPageLayout::Landscape;
    relatorio.columns = colunas;
    relatorio.footerText = QStringLiteral("Documento sem valor fiscal");
    return relatorio.build(documentos);
}

} // namespace

report::Document conferenciaCTe(const QList<double>& ids, bool manual)
{
    // The same number goes into the statement and to listar: a manual listing fills key 25 and
    // filters on K.CHAVE = 25.
    const int chave = manual ? 25 : 5;
    const QString sql =
        QStringLiteral("SELECT /*PRG#5160*/ C.NUMERO_DOCUMENTO, C.SERIE, C.DATA_EMISSAO, C.REMETENTE_RAZAO_SOCIAL, "
                       "C.DESTINATARIO_RAZAO_SOCIAL, C.TOMADOR_RAZAO_SOCIAL, C.VALOR_PRESTACAO_SERVICO_TOTAL "
                       "FROM MERVA_FIS.CTE C WHERE C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K "
                       "WHERE K.CHAVE = %1) ORDER BY C.NUMERO_DOCUMENTO")
            .arg(chave);
    const QString titulo = manual ? QStringLiteral("Conhecimento de Transporte Rodoviário de Cargas - Conferência")
                                  : QStringLiteral("DACTE - Documento para Conferência");
    // The first text of each column must match a column name of the SELECT above; the second is
    // the heading shown.
    return listar(chave, ids, sql, titulo,
                  {{QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("Número"), 22, Qt::AlignRight},
                   {QStringLiteral("SERIE"), QStringLiteral("Série"), 12, Qt::AlignRight},
                   {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 35},
                   {QStringLiteral("REMETENTE_RAZAO_SOCIAL"), QStringLiteral("Remetente"), 55, Qt::AlignLeft, true},
                   {QStringLiteral("DESTINATARIO_RAZAO_SOCIAL"), QStringLiteral("Destinatário"), 55, Qt::AlignLeft, true},
                   {QStringLiteral("TOMADOR_RAZAO_SOCIAL"), QStringLiteral("Tomador"), 50, Qt::AlignLeft, true},
                   {QStringLiteral("VALOR_PRESTACAO_SERVICO_TOTAL"), QStringLiteral("Valor da Prestação"), 35,
                    Qt::AlignRight}});
}

report::Document conferenciaNotas(const QList<double>& ids, const QStringList& legendas)
{
    // Key 5 is written into the text here, so it must change together with the 5 passed to listar
    // below.
    const QString sql = QStringLiteral(
        "SELECT /*PRG#5161*/ N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, N.MUNICIPIO_DEST, "
        "N.VALOR_TOTAL FROM MERVA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL IN (SELECT K.NUMERO FROM "
        "MERVA.CLAUSULA_IN K WHERE K.CHAVE = 5) ORDER BY N.NUMERO_DOCUMENTO");
    // simplified() trims and collapses the blanks left by a blank caption: "Documento", " ",
    // "Cancelado" join with three spaces between the words and give "DANFE - Documento Cancelado".
    return listar(5, ids, sql, QStringLiteral("DANFE - ") + legendas.join(QLatin1Char(' ')).simplified(),
                  {{QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("Número"), 22, Qt::AlignRight},
                   {QStringLiteral("SERIE"), QStringLiteral("Série"), 12, Qt::AlignRight},
                   {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 35},
                   {QStringLiteral("NOME_DEST"), QStringLiteral("Destinatário"), 90, Qt::AlignLeft, true},
                   {QStringLiteral("MUNICIPIO_DEST"), QStringLiteral("Município"), 60, Qt::AlignLeft, true},
                   {QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor Total"), 35, Qt::AlignRight}});
}

} // namespace edoc
