/*
 * Turns a document's result record into one coloured log line, sends it to the progress log, and
 * separately writes rows to the action log table. The line is built apart from its display, so its
 * text and colour can be had without a log. The two logs share no state, and the table write keeps
 * its own failures to itself.
 */
#include "edoc_core/log_retorno.h"

#include "edoc_core/cores_log.h"
#include "platform/db/query.h"

#include <QStringList>

LinhaLog linhaRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo)
{
    static const QStringList contingencias{QStringLiteral("FS-DA"), QStringLiteral("DPEC"), QStringLiteral("SCAN"),
                                           QStringLiteral("EPEC")};
    // With prefix "MDFe" and number 123 this gives "MDFe: 123 : ", the start of both forms of the
    // line.
    const QString inicio = prefixo + QStringLiteral(": ") + retorno.numero_documento + QStringLiteral(" : ");
    const QString comCodigo = inicio + QStringLiteral("Código ") + retorno.codigoRetorno.trimmed() +
                              QStringLiteral("  ") + retorno.descricaoRetorno;
    const QString& situacao = retorno.situacao;
    // This test must come before the plain "P" test below, which would otherwise paint a
    // contingency issue red.
    if ((situacao == QLatin1String("P") && contingencias.contains(retorno.descricaoFormaEmissao)) ||
        situacao == QLatin1String("C"))
        return {inicio + retorno.descricaoRetorno, edoc::cor::sucesso()};
    if (situacao == QLatin1String("P") || situacao == QLatin1String("D") || situacao == QLatin1String("G"))
        return {comCodigo, edoc::cor::falha()};
    if (situacao != QLatin1String("A"))
        return {comCodigo, edoc::cor::progresso()};
    return {inicio + retorno.descricaoRetorno, edoc::cor::sucesso()};
}

void exibirRetornoDocumento(IExibirLog& log, const TRetornoManager& retorno, const QString& prefixo)
{
    const LinhaLog linha = linhaRetornoDocumento(retorno, prefixo);
    log.exibirLog(linha.texto, linha.cor);
}

// The COMMIT inside the block ends whatever transaction is open on the session that runs it, so a
// call made halfway through other work on that session would commit that work too.
void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs)
{
    try {
        db::Query query;
        query.setSqlText(QStringLiteral("BEGIN\n"
                                        "  INSERT INTO MERVA.LOG_MERVA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
                                        "  VALUES (USER, SYSDATE, :FORM, :ACTION, :OBSERVACAO);\n"
                                        "  COMMIT;\n"
                                        "END;"));
        query.paramByName(QStringLiteral("FORM")).setAsString(form);
        query.paramByName(QStringLiteral("ACTION")).setAsString(action);
        query.paramByName(QStringLiteral("OBSERVACAO")).setAsString(obs);
        query.execSql();
    } catch (const std::exception&) {
        // The action log is a courtesy: the operation it records has already happened.
    }
}
