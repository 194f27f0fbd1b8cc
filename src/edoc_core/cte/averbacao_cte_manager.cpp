/*
 * Runs the insurer's endorsement for a selection of CT-e and records each answer. Every selected
 * row that is authorised or cancelled goes to the insurer, and the outcome decides what is logged
 * and whether it is written to the CT-e's own insurance row, the trip order and the manifest
 * insurance. A full run makes two rounds over the same selection query: the second comes after key
 * list 1 has been refilled with cancelled CT-e still pending. The writes commit one block at a
 * time, so a failure part way leaves the earlier ones stored.
 */
#include "edoc_core/cte/averbacao_cte_manager.h"

#include "edoc_core/cores_log.h"
#include "frame/U_MERVA.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/core/error.h"

#include <QDateTime>

namespace {

// The CT-e's insurance row of its own (responsibility 4), the first one.
const QString kSeguroProprio = QStringLiteral(
    "ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO) FROM MERVA_FIS.CTE_SEGURO S2 "
    "WHERE S2.ID_CTE = :ID_CTE AND S2.RESPONSAVEL_SEGURO = 4)");

// Runs one write, leaving the binding to the caller's function, which must set every parameter the
// text names. The commit is part of the SQL passed in, not of this helper; the manifest insert and
// delete go through here too.
void executarNoSeguro(const QString& sql, const std::function<void(db::Query&)>& vincular)
{
    db::Query q;
    q.setSqlText(sql);
    vincular(q);
    q.execSql();
}

// One statement over the CT-e's own insurance row with the reply's XML, number and date bound.
void gravarNoSeguro(const QString& sql, const TXMLAverbacao& a, const QString& data, double id_cte)
{
    executarNoSeguro(sql, [&](db::Query& q) {
        q.paramByName(QStringLiteral("XML")).setAsMemo(a.XML);
        q.paramByName(QStringLiteral("NUMERO")).setAsString(a.ProtocoloAverbacao);
        q.paramByName(QStringLiteral("DATA")).setAsString(data);
        q.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    });
}

// The text must fit the mask DD/MM/YYYY HH24:MI:SS used by the updates: "10/05/2024" and
// "14:30:00" become "10/05/2024 14:30:00". A reply without a date takes the current date and time
// from BuscaDataHoraServidor, in that same layout.
QString dataAverbacao(const TXMLAverbacao& a)
{
    if (!a.DataAverbacao.trimmed().isEmpty())
        return a.DataAverbacao.trimmed() + QLatin1Char(' ') + a.HoraAverbacao.trimmed();
    return BuscaDataHoraServidor().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

void gravarRetornoAverbacao(const TXMLAverbacao& averbacao, bool cancelamento, double id_cte)
{
    // A test reply counts as accepted, so it is stored exactly like a real endorsement, number and
    // manifest included.
    const bool aceita =
        averbacao.tipoRetorno == TTipoRetorno::trAverbado || averbacao.tipoRetorno == TTipoRetorno::trTeste;
    // A refusal stores 'P' for endorsements and cancellations alike and leaves the XML, number and
    // date columns as they were. For a cancelled CT-e this matters: 'P' together with the XML kept
    // from the earlier endorsement is what selecionarCTeAverbacaoPendente looks for when it
    // retries.
    if (!aceita) {
        executarNoSeguro(QStringLiteral("BEGIN UPDATE /*PRG#5170*/ MERVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P' WHERE ") +
                     kSeguroProprio + QStringLiteral("; COMMIT; END;"),
                 [&](db::Query& q) { q.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte); });
        return;
    }
    const QString data = dataAverbacao(averbacao);
    const QString numero = averbacao.ProtocoloAverbacao;
    if (cancelamento) {
        gravarNoSeguro(QStringLiteral("BEGIN UPDATE /*PRG#5171*/ MERVA_FIS.CTE_SEGURO SET XML_RETORNO_CANCELAMENTO = :XML, "
                                "NUMERO_AVERBACAO = :NUMERO, USUARIO_CANCELAMENTO = USER, "
                                "DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'C' "
                                "WHERE ") +
                           kSeguroProprio + QStringLiteral("; COMMIT; END;"),
                       averbacao, data, id_cte);
        // The manifest's row is matched by the number in this reply, not by the one the CT-e held
        // before the update above. It is looked up first and deleted by its id; with no match
        // there is nothing to remove.
        db::Query manifesto;
        manifesto.setSqlText(QStringLiteral(
            "SELECT /*PRG#5172*/ A.ID_MDFE_SEGURO_AVERBACAO FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO A "
            "JOIN MERVA_FIS.MDFE_SEGURO S ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO "
            "JOIN MERVA_FIS.MDFE_DOCUMENTO D ON D.ID_MDFE = S.ID_MDFE "
            "WHERE D.ID_CTE = :ID_CTE AND A.NUMERO_AVERBACAO = :NUMERO ORDER BY A.ID_MDFE_SEGURO_AVERBACAO"));
        manifesto.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
        manifesto.paramByName(QStringLiteral("NUMERO")).setAsString(numero);
        manifesto.open();
        if (!manifesto.isEmpty()) {
            const QVariant id = manifesto.fieldByName(QStringLiteral("ID_MDFE_SEGURO_AVERBACAO")).value();
            executarNoSeguro(QStringLiteral("BEGIN DELETE FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO "
                                    "WHERE ID_MDFE_SEGURO_AVERBACAO = :ID; COMMIT; END;"),
                     [&](db::Query& q) { q.paramByName(QStringLiteral("ID")).setValue(id); });
        }
        return;
    }
    // One block, so the insurance row and the trip order's number are committed together. The
    // shared condition is reused in the inner SELECT right after "S.", which works because its
    // text begins with the column name ID_CTE_SEGURO; putting anything before that name breaks
    // this statement. NUMERO and ID_CTE occur more than once in the text but are bound once, by
    // name.
    gravarNoSeguro(QStringLiteral("BEGIN UPDATE /*PRG#5173*/ MERVA_FIS.CTE_SEGURO SET ORIGEM_AVERBACAO = 'A', "
                            "XML_RETORNO_AVERBACAO = :XML, NUMERO_AVERBACAO = :NUMERO, USUARIO_AVERBACAO = USER, "
                            "DATA_AVERBACAO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'A' "
                            "WHERE ") +
                 kSeguroProprio +
                 QStringLiteral("; UPDATE MERVA_FIS.CTE_VIAGEM_PEDIDO_SEGURO SET NUMERO_AVERBACAO = :NUMERO "
                                "WHERE ID_CTE_VIAGEM_PEDIDO = (SELECT C.ID_CTE_VIAGEM_PEDIDO FROM MERVA_FIS.CTE C "
                                "WHERE C.ID_CTE = :ID_CTE) AND ID_SEGURADORA = (SELECT S.ID_SEGURADORA "
                                "FROM MERVA_FIS.CTE_SEGURO S WHERE S.") +
                       kSeguroProprio + QStringLiteral("); COMMIT; END;"),
                   averbacao, data, id_cte);
    // NOT EXISTS skips a manifest insurance that already holds this number, so storing the same
    // answer again does not insert a duplicate.
    db::Query manifesto;
    manifesto.setSqlText(QStringLiteral(
        "SELECT /*PRG#5174*/ S.ID_MDFE_SEGURO FROM MERVA_FIS.MDFE_SEGURO S "
        "JOIN MERVA_FIS.MDFE_DOCUMENTO D ON D.ID_MDFE = S.ID_MDFE "
        "WHERE D.ID_CTE = :ID_CTE AND NOT EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO A "
        "WHERE A.ID_MDFE_SEGURO = S.ID_MDFE_SEGURO AND A.NUMERO_AVERBACAO = :NUMERO) ORDER BY S.ID_MDFE_SEGURO"));
    manifesto.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    manifesto.paramByName(QStringLiteral("NUMERO")).setAsString(numero);
    manifesto.open();
    if (manifesto.isEmpty())
        return;
    const QVariant seguro = manifesto.fieldByName(QStringLiteral("ID_MDFE_SEGURO")).value();
    // The sequence is drawn after the empty test, so no number is used up when there is nothing to
    // insert.
    const qint64 id = GeraSequencial(QStringLiteral("MERVA_FIS.SQ_MDFE_SEGURO_AVERBACAO"));
    executarNoSeguro(QStringLiteral("BEGIN INSERT INTO MERVA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, "
                            "ID_MDFE_SEGURO, NUMERO_AVERBACAO) VALUES (:ID, :SEGURO, :NUMERO); COMMIT; END;"),
             [&](db::Query& q) {
                 q.paramByName(QStringLiteral("ID")).setValue(id);
                 q.paramByName(QStringLiteral("SEGURO")).setValue(seguro);
                 q.paramByName(QStringLiteral("NUMERO")).setAsString(numero);
             });
}

void averbarCTes(IAverbacaoSeguro& seguro, db::DataSet& query, IExibirLog& log)
{
    // Starts with first(), so the position the caller left the dataset in does not matter. An
    // exception from the insurer's call or from a write leaves the loop, and the remaining rows
    // are not handled.
    for (query.first(); !query.eof(); query.next()) {
        const QString situacao = query.fieldByName(QStringLiteral("SITUACAO")).asString();
        if (situacao != QLatin1String("A") && situacao != QLatin1String("C"))
            continue;
        const bool cancelamento = situacao == QLatin1String("C");
        const QString rotulo = cancelamento ? QStringLiteral("Cancelamento Averbação") : QStringLiteral("Averbado");
        const double id_cte = query.fieldByName(QStringLiteral("ID_CTE")).asFloat();
        const TXMLAverbacao a = seguro.AverbarCTe(cancelamento ? 1 : 0, id_cte);
        switch (a.tipoRetorno) {
        case TTipoRetorno::trAverbado:
            log.exibirLog(QString(), edoc::cor::sucesso());
            gravarRetornoAverbacao(a, cancelamento, id_cte);
            log.exibirLog(QStringLiteral("Averbação Seguro. CTe ") + a.NumDoc + QLatin1Char(' ') + rotulo +
                              QStringLiteral(" com Sucesso! Protocolo Averbação: ") + a.ProtocoloAverbacao,
                          edoc::cor::sucesso());
            break;
        case TTipoRetorno::trErroAverbacao: {
            log.exibirLog(QString(), edoc::cor::falha());
            // With "001" the stored status stays as it is; writing 'P' here would put an
            // endorsement already on record back to pending. The log then takes the number from
            // the reply, while for other errors it comes from the selected row.
            const bool jaAverbado = a.CodigoErro == QLatin1String("001");
            if (!jaAverbado)
                gravarRetornoAverbacao(a, cancelamento, id_cte);
            const QString numero =
                jaAverbado ? a.NumDoc : query.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
            log.exibirLog(QStringLiteral("Averbação Seguro. CTe ") + numero + QStringLiteral(". Erro: ") + a.CodigoErro +
                              QStringLiteral(" | ") + a.DescCompletaErro,
                          edoc::cor::falha());
            break;
        }
        case TTipoRetorno::trTeste:
            log.exibirLog(QString(), edoc::cor::sucesso());
            gravarRetornoAverbacao(a, cancelamento, id_cte);
            log.exibirLog(QStringLiteral("Averbação Seguro. CTe ") + a.NumDoc +
                              QStringLiteral(" Averbado com Sucesso! Protocolo Averbação: ") + a.ProtocoloAverbacao,
                          edoc::cor::sucesso());
            break;
        // Nothing was sent for these two, so the row's stored status must not change.
        case TTipoRetorno::trNaoUtilizaWebService:
        case TTipoRetorno::trNaoPossuiSeguradora:
            break;
        }
    }
}

void selecionarCTeAverbacaoPendente()
{
    db::Query pendentes;
    pendentes.setObjectName(QStringLiteral("Q_CtePendenteAverbacaoSeguro"));
    // The join takes the CT-e's first insurance row of responsibility 4, the same one
    // gravarRetornoAverbacao updates, so a successful cancellation sets it to 'C' and takes the
    // CT-e out of this list. A null status counts as pending, and an insurer with a null
    // BO_ENVIAR_AVERBACAO_PENDENTE is left out.
    pendentes.setSqlText(QStringLiteral(
        "SELECT /*PRG#5175*/ C.ID_CTE, C.DATA_EMISSAO, NVL(SG.NUMERO_DIA_ENVIO, 0) NUMERO_DIA_ENVIO "
        "FROM MERVA_FIS.CTE C "
        "JOIN MERVA_FIS.CTE_SEGURO S ON S.ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO) FROM MERVA_FIS.CTE_SEGURO S2 "
        "WHERE S2.ID_CTE = C.ID_CTE AND S2.RESPONSAVEL_SEGURO = 4) "
        "JOIN MERVA_FIS.SEGURADORA SG ON SG.ID_SEGURADORA = S.ID_SEGURADORA "
        "WHERE C.SITUACAO = 'C' AND NVL(S.SITUACAO_AVERBACAO, 'P') = 'P' AND S.XML_RETORNO_AVERBACAO IS NOT NULL "
        "AND NVL(SG.BO_ENVIAR_AVERBACAO_PENDENTE, 0) = 1 ORDER BY C.ID_CTE"));
    pendentes.open();
    // The day window in C++: no date arithmetic in the statements.
    const QDate hoje = BuscaDataHoraServidor().date();
    // Cleared before the loop, not on the first hit, so that with nothing pending the list does
    // not keep the CT-e of the round before.
    LimpaClausulaIn(1);
    for (pendentes.first(); !pendentes.eof(); pendentes.next()) {
        const QDate emissao = pendentes.fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().date();
        // The limit is inclusive: with 5 days, a CT-e issued on 10 May still qualifies on 15 May
        // (5 <= 5) and no longer on 16 May (6). A null NUMERO_DIA_ENVIO reads as 0 and leaves just
        // the day of issue; a missing issue date excludes the CT-e.
        if (emissao.isValid() && emissao.daysTo(hoje) <= pendentes.fieldByName(QStringLiteral("NUMERO_DIA_ENVIO")).asInteger())
            InsereClausulaIn(1, pendentes.fieldByName(QStringLiteral("ID_CTE")).value());
    }
}

void averbarSeguroCTe(IAverbacaoSeguro& seguro, db::Query& selecao, IExibirLog& log)
{
    try {
        averbarCTes(seguro, selecao, log);
        // Must come after the first round, whose results it reads: a cancellation refused a moment
        // ago is now 'P' and can be picked up again at once. It overwrites key list 1, so the
        // caller's own selection is gone from the list when the run ends.
        selecionarCTeAverbacaoPendente();
        // The open query still holds the rows of the first round; closing and opening it makes it
        // run again over the new key list.
        selecao.close();
        selecao.open();
        averbarCTes(seguro, selecao, log);
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
