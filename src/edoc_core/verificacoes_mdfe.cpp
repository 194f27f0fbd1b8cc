/*
 * Gates an MDF-e operation by scanning the selected rows for a situation letter that the operation
 * does not accept. Each public check supplies its letters and warning text to one of two local
 * helpers, which share the same scan and the same refusal. A check that returns normally means the
 * operation may go on; a refusal leaves by exception. The scan moves the caller's dataset cursor,
 * so a check that ran it leaves the selection on its first row.
 */
#include "edoc_core/verificacoes_mdfe.h"

#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "edoc_core/avisos_usuario.h"

namespace {

const QString kSelecioneUma = QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! ");

// The check shared by the operations: the manifests outside the allowed letters are named first;
// an empty selection has its own warning.
void verificar(db::DataSet& selecao, const QStringList& situacoes, const QString& inicio, const QString& fim)
{
    // With "A" and "E" allowed, rows 101/A, 102/C and 103/E give "102", which lands between inicio
    // and fim in the warning.
    const QString numeros = numerosMDFeForaDaSituacao(selecao, situacoes, QStringLiteral(","));
    if (!numeros.isEmpty())
        recusarComAviso(inicio + numeros + fim);
    // Reached only when no row was refused; an empty selection also yields no numbers, so it must
    // be told apart here or it would pass.
    if (selecao.isEmpty())
        recusarComAviso(kSelecioneUma);
}

} // namespace

void recusarComAviso(const QString& aviso)
{
    // The warning has to come before the throw, since the abort carries no text.
    avisosUsuario().aviso(aviso);
    throw platform::Abort();
}

QString numerosMDFeForaDaSituacao(db::DataSet& selecao, const QStringList& situacoes, const QString& separador)
{
    QStringList numeros;
    // The match is exact and case-sensitive. A number is added for every refused row, so repeated
    // rows repeat it.
    for (selecao.first(); !selecao.eof(); selecao.next())
        if (!situacoes.contains(selecao.fieldByName(QStringLiteral("SITUACAO_MDFE")).asString()))
            numeros.append(selecao.fieldByName(QStringLiteral("NUMERO_MDFE")).asString());
    // Rewinds because the loop ends past the last row; a caller that needs its earlier position
    // must save it.
    selecao.first();
    return numeros.join(separador);
}

void validarCancelamentoMDFe(db::DataSet& selecao)
{
    verificar(selecao, {QStringLiteral("A"), QStringLiteral("E")},
              QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) "),
              QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
}

void verificaSelecaoReenviarEmailMDFe(db::DataSet& query, bool pEnviandoAposAutorizacao)
{
    // Skips the empty-selection test too, and leaves the cursor where it was.
    if (pEnviandoAposAutorizacao)
        return;
    verificar(query, {QStringLiteral("A")}, QStringLiteral("Para a(s) mdfe(s) "),
              QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                             "MDFes Autorizadas! "));
}

void verificaSelecaoReenviarEmailMDFeServidor(db::DataSet& query)
{
    verificar(query, {QStringLiteral("A"), QStringLiteral("C")}, QStringLiteral("Para a(s) mdfe(s) "),
              QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                             "MDFes Autorizadas ou Canceladas! "));
}

void verificaSelecaoExportaXMLMDFe(db::DataSet& query)
{
    verificar(query, {QStringLiteral("A"), QStringLiteral("C")}, QStringLiteral("O(s) MDFe(s) "),
              QStringLiteral(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                             "Autorizados ou Cancelados! "));
}

namespace {

void exigirAutorizadas(db::DataSet& selecao, const QString& aviso)
{
    // Tested first, but the order does not change the outcome: an empty selection has no refused
    // numbers.
    if (selecao.isEmpty())
        recusarComAviso(kSelecioneUma);
    // The numbers serve only as a yes or no here; the fixed warning does not list them.
    if (!numerosMDFeForaDaSituacao(selecao, {QStringLiteral("A")}, QStringLiteral(",")).isEmpty())
        recusarComAviso(aviso);
}

} // namespace

void verificaSelecaoEncerramentoMDFe(db::DataSet& selecao)
{
    exigirAutorizadas(selecao,
                      QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
}

void verificaSelecaoCondutorMDFe(db::DataSet& selecao)
{
    exigirAutorizadas(selecao, QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe "
                                              "na situação \"Autorizada\"!"));
}
