/*
 * Gathers lookups and checks on notes, coupons, CT-e and cattle orders that several pages share.
 * Single values come through `primeiroNumero`, which turns a missing row into 0. The e-mail
 * routines read a note's addresses in one query and append them as lines to the note's text. The
 * CT-e status functions only pass the CT-e table and the main connection to the shared claim
 * routines.
 */
#include "edoc_core/rotinas_documentos.h"

#include "edoc_core/reserva_documento.h"

#include "edoc_core/verificacoes_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/query.h"

#include <exception>

namespace {

// Returns the first column of the first row. The 0 for an empty result looks the same as a stored
// 0, so callers cannot tell the two apart.
double primeiroNumero(const QString& sql, const QString& parametro, double valor,
                      const QString& conexao = QStringLiteral("Data_Base"))
{
    db::Query query(nullptr, conexao);
    query.setSqlText(sql);
    query.paramByName(parametro).setAsFloat(valor);
    query.open();
    return query.isEmpty() ? 0 : query.fields(0).asFloat();
}

// Appends at the current end of `nfe.NFe`, so the moment of the call decides where the lines
// stand. `nfe.id_nota` must be set before.
void incluirEmail(TNFe& nfe, const QString& separador, const QString& assunto, const QString& texto, bool anexaPdf)
{
    EmailsNotaFiscal emails = buscarEmailsNotaFiscal(nfe.id_nota);
    // The addresses arrive joined by commas, so with ";" the list A,B becomes A;B. A comma inside
    // a stored address field is replaced as well.
    emails.emailsDestinatario.replace(QLatin1Char(','), separador);
    emails.emailsTransportadora.replace(QLatin1Char(','), separador);
    const bool destinatario = !emails.emailsDestinatario.trimmed().isEmpty();
    const bool transportadora = !emails.emailsTransportadora.trimmed().isEmpty();
    // The carrier goes in blind copy only when the recipient has an address too. Alone, it takes
    // the EmailDestinatario line, so that line is present whenever any e-mail lines are written.
    if (destinatario && transportadora) {
        nfe.NFe.append(QStringLiteral("EmailDestinatario=") + emails.emailsDestinatario);
        nfe.NFe.append(QStringLiteral("EmailCCo=") + emails.emailsTransportadora);
    } else if (destinatario || transportadora) {
        nfe.NFe.append(QStringLiteral("EmailDestinatario=") +
                       (destinatario ? emails.emailsDestinatario : emails.emailsTransportadora));
    } else {
        return;
    }
    nfe.NFe.append(QStringLiteral("Assunto=") + assunto + emails.numeroDocumento);
    nfe.NFe.append(QStringLiteral("Texto=") + texto);
    if (anexaPdf)
        nfe.NFe.append(QStringLiteral("AnexaPDF=1"));
}

} // namespace

QString sqlParametrosVendas()
{
    // The nested DECODE gives 1 only when monitoring is 1 and the layout is 'R'; monitoring 1 with
    // another layout gives 0, and so does a null. The inner join returns no row for a company
    // missing from either table.
    return QStringLiteral(
        "SELECT /*PRG#5108*/ DECODE(NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0), 1, "
        "DECODE(P.LAYOUT_INTEGRACAO, 'R', 1, 0), 0) UTILIZA_MONITORAMENTO_VIAGEM, "
        "P.IMPRIME_RECIBO_PGTO_ENTREGA, P.UTILIZA_NFE, P.INTEGRA_SAFE_TRACE, P.NAO_ENVIAR_TRANSP_OP_INTERMUN, "
        "P.ID_DOCUMENTO_TERMO_COMPROMISSO, E.TIPO_PESSOA "
        "FROM MERVA_VEN.PARAMETROS P JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
        "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

EmailsNotaFiscal buscarEmailsNotaFiscal(int id_nota)
{
    db::Query query;
    // The carrier is found in two steps: the note's SEQUENCIAL_TRANSPORTADORA matches the entity's
    // code, not its id, and the entity's id then leads to the carrier and its addresses. Sorting
    // by TIPO puts the recipient's rows ('D') before the carrier's ('T'), and ORDEM keeps each
    // group in the order of the address ids.
    query.setSqlText(QStringLiteral(
        "SELECT /*PRG#5074*/ 'D' TIPO, EE.EMAIL, N.NUMERO_DOCUMENTO, EE.ID_ENTIDADE_EMAIL ORDEM "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "JOIN MERVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = N.ID_ENTIDADE_DEST AND EE.TIPO_MAIL = 'FA' "
        "WHERE N.ID_NOTA_FISCAL = :ID_NOTA "
        "UNION ALL "
        "SELECT 'T' TIPO, EE.EMAIL, N.NUMERO_DOCUMENTO, EE.ID_ENTIDADE_EMAIL ORDEM "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "JOIN MERVA_VEN.ENTIDADE ET ON ET.CODIGO_ENTIDADE = N.SEQUENCIAL_TRANSPORTADORA "
        "JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = ET.ID_ENTIDADE "
        "JOIN MERVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = T.ID_ENTIDADE AND EE.TIPO_MAIL = 'FA' "
        "WHERE N.ID_NOTA_FISCAL = :ID_NOTA "
        "ORDER BY TIPO, ORDEM"));
    query.paramByName(QStringLiteral("ID_NOTA")).setAsInteger(id_nota);
    query.open();
    QStringList destinatarios;
    QStringList transportadoras;
    EmailsNotaFiscal emails;
    for (; !query.eof(); query.next()) {
        const QString email = query.fieldByName(QStringLiteral("EMAIL")).asString();
        (query.fieldByName(QStringLiteral("TIPO")).asString() == QLatin1String("D") ? destinatarios : transportadoras)
            .append(email);
        // Each row carries the number of the same note, so overwriting it is harmless. The number
        // comes only with address rows: a note without any 'FA' address returns it empty, even
        // though the note exists.
        emails.numeroDocumento = query.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
    }
    emails.emailsDestinatario = destinatarios.join(QLatin1Char(','));
    emails.emailsTransportadora = transportadoras.join(QLatin1Char(','));
    return emails;
}

// The same lookup for callers that keep separate strings. All three are overwritten, with empty
// text when nothing is found.
void buscarEmailsNotaFiscal(int id_nota, QString& emailsDestinatario, QString& numeroDocumento,
                            QString& emailsTransportadora)
{
    const EmailsNotaFiscal emails = buscarEmailsNotaFiscal(id_nota);
    emailsDestinatario = emails.emailsDestinatario;
    numeroDocumento = emails.numeroDocumento;
    emailsTransportadora = emails.emailsTransportadora;
}

// The comma is already the separator of the lookup, so the lists stay as they were read.
void incluirEmailNFeTX2(TNFe& nfe)
{
    incluirEmail(nfe, QStringLiteral(","), QStringLiteral("NOTA FISCAL ELETRÔNICA : "),
                 QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica "), true);
}

void incluirEmailNFSeTX2(TNFe& nfe)
{
    incluirEmail(nfe, QStringLiteral(";"), QStringLiteral("NOTA FISCAL DE SERVICO ELETRONICA : "),
                 QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica "), false);
}

double buscarTipoDocumentoNota(double id_nota)
{
    return primeiroNumero(QStringLiteral("SELECT /*PRG#5075*/ TIPO_DOCUMENTO FROM MERVA_NFE.NOTA_FISCAL "
                                         "WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                          QStringLiteral("ID_NOTA"), id_nota);
}

double buscarEmpresaNota(double id_nota)
{
    return primeiroNumero(QStringLiteral("SELECT /*PRG#5075*/ CODIGO_EMPRESA FROM MERVA_NFE.NOTA_FISCAL "
                                         "WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                          QStringLiteral("ID_NOTA"), id_nota);
}

// Takes the connection from the caller, unlike the two note lookups above, which use the default
// one.
double buscarEmpresaCupom(double id_cupom, const QString& conexao)
{
    return primeiroNumero(QStringLiteral("SELECT /*PRG#5075*/ CODIGO_EMPRESA FROM MERVA_PDV.CUPOM "
                                         "WHERE ID_CUPOM = :ID_CUPOM"),
                          QStringLiteral("ID_CUPOM"), id_cupom, conexao);
}

// Reads the whole selection before refusing, so that one message can name every CT-e at fault:
// with 10 in 'A', 11 in 'P' and 12 in 'D' it lists "11,12". The status check comes first, then the
// empty selection, then the issue mode.
void validarCancelamentoCTe(db::DataSet& query, const TFormaEmissao& formaEmissao)
{
    QStringList numeros;
    bool emitidaCodigo3 = false;
    for (query.first(); !query.eof(); query.next()) {
        if (query.fieldByName(QStringLiteral("situacao")).asString() != QLatin1String("A"))
            numeros.append(query.fieldByName(QStringLiteral("numero_documento")).asString());
        // A single CT-e with code 3 is enough to require that mode on the page. The reverse is not
        // checked: with code 3 chosen, CT-e issued under other codes pass.
        if (query.fieldByName(QStringLiteral("forma_emissao")).asInteger() == 3)
            emitidaCodigo3 = true;
    }
    // Puts the cursor back on the first row before the checks, because a refusal leaves the
    // function at once.
    query.first();
    if (!numeros.isEmpty())
        recusarComAviso(QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) ") + numeros.join(QLatin1Char(',')) +
                QStringLiteral(" pois somente é permitido o cancelamento de CTe Autorizadas! "));
    if (query.isEmpty())
        recusarComAviso(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
    if (emitidaCodigo3 && formaEmissao.codigo != 3)
        recusarComAviso(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe "
                               "selecionada transmitida em Contigência SCAN "));
}

// The number of changed rows is dropped, so the caller is not told when a settled CT-e kept its
// status.
void setarSituacaoCTeProcessamento(double id_cte)
{
    manterEmProcessamento(documento::cte(), id_cte, QStringLiteral("Data_Base"));
}

bool reservarCTeParaEnvio(double id_cte)
{
    return reservarParaEnvio(documento::cte(), id_cte, QStringLiteral("Data_Base"));
}

// Succeeds only from 'A'; a CT-e in typing or without a status gives false.
bool reservarCTeParaCancelamento(double id_cte)
{
    return reservarParaCancelamento(documento::cte(), id_cte, QStringLiteral("Data_Base"));
}

void devolverCTeParaDigitacao(double id_cte)
{
    devolverParaDigitacao(documento::cte(), id_cte, QStringLiteral("Data_Base"));
}

// A company without a parameter row yields 0 and so counts as not asking for guides; the second
// query is then not run.
bool verificarGuiaRecolhimento(double id_ordem_compra_gado, double codigo_empresa)
{
    const double informar = primeiroNumero(
        QStringLiteral("SELECT /*PRG#5077*/ NVL(INFORMAR_GUIA_RECOLHIMENTO, 0) FROM MERVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO "
                       "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("CODIGO_EMPRESA"), codigo_empresa);
    if (informar != 1)
        return false;
    // COUNT over the column skips null guide numbers, so a row without a number does not count as
    // a guide.
    return primeiroNumero(QStringLiteral("SELECT /*PRG#5077*/ COUNT(NUMERO_GUIA) FROM MERVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS "
                                         "WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM"),
                          QStringLiteral("ID_ORDEM"), id_ordem_compra_gado) > 0;
}
