#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {
namespace {

// Records the issue mode and contingency reason of one note.
QVariant setarFormaEmissao(db::RoutineContext& context, QVariantList& args)
{
    const QVariant nota = toNumber(args.value(0), context.session().nls);
    const QVariant forma = toNumber(args.value(1), context.session().nls);
    if (nota.isNull() || forma.isNull())
        throw db::OracleError(QStringLiteral("ORA-20001: Nota fiscal e forma de emissão devem ser informadas."));
    if (context.queryValue(QStringLiteral("SELECT COUNT(*) FROM MERVA_NFE__NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?1"),
                           {nota})
            .toInt() == 0)
        throw db::OracleError(QStringLiteral("ORA-20001: Nota fiscal %1 não encontrada.").arg(nota.toString()));
    // A note issued in contingency keeps when it entered contingency (its dhCont) beside the reason;
    // back in the normal mode it has no contingency time.
    const QVariant entrada = forma.toInt() == 1
                                 ? QVariant()
                                 : QVariant(db::ServerClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    context.exec(QStringLiteral("UPDATE MERVA_NFE__NOTA_FISCAL SET FORMA_EMISSAO = ?1, JUSTIFICATIVA_CONTINGENCIA = ?2, "
                                "DATA_CONTINGENCIA = ?4 WHERE ID_NOTA_FISCAL = ?3"),
                 {forma, args.value(2), nota, entrada});
    return {};
}

QVariant notaExistente(db::RoutineContext& context, const QVariant& argumento)
{
    const QVariant nota = toNumber(argumento, context.session().nls);
    if (nota.isNull() ||
        context.queryValue(QStringLiteral("SELECT COUNT(*) FROM MERVA_NFE__NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?1"), {nota})
                .toInt() == 0)
        throw db::OracleError(QStringLiteral("ORA-20001: Nota fiscal %1 não encontrada.").arg(argumento.toString()));
    return nota;
}

// The authority denied the note: it is kept as denied ('G').
QVariant denegarNFe(db::RoutineContext& context, QVariantList& args)
{
    const QVariant nota = notaExistente(context, args.value(0));
    context.exec(QStringLiteral("UPDATE MERVA_NFE__NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = ?1"), {nota});
    return {};
}

// The carrier rules of the note; the demo's notes all satisfy them.
QVariant validarRegraTransportadora(db::RoutineContext& context, QVariantList& args)
{
    notaExistente(context, args.value(0));
    return {};
}

// The ERP's side of a cancellation (stock, receivables): counted, so that running it twice shows,
// with the user of the session and the reception and destination order it was given.
QVariant cancelarNFe(db::RoutineContext& context, QVariantList& args)
{
    const QVariant nota = notaExistente(context, args.value(0));
    // The numeric arguments (reprint flag, reception and destination order): a value of another
    // kind in their place fails the conversion as the database's would.
    for (const int numerico : {1, 5, 6})
        toNumber(args.value(numerico), context.session().nls);
    context.exec(QStringLiteral("UPDATE MERVA_NFE__NOTA_FISCAL SET CANCELAMENTOS_ERP = COALESCE(CANCELAMENTOS_ERP, 0) + 1, "
                                "JUSTIFICATIVA_CANCELAMENTO = ?2, USUARIO_CANCELAMENTO = ?3, RECEPCAO_CANCELAMENTO = ?4, "
                                "PEDIDO_DESTINO_CANCELAMENTO = ?5 WHERE ID_NOTA_FISCAL = ?1"),
                 {nota, args.value(2), usuarioPkgMerva(context), toNumber(args.value(5), context.session().nls),
                  toNumber(args.value(6), context.session().nls)});
    return {};
}

// The digitable line of an outbound note's slip: that of the first receivable, of the outbound note
// of that sequence or of the notes of the NF-e whose SEQUENCIAL_NOTA it is, whose slip has been
// made; null when none has one.
QVariant linhaDigitavelNota(db::RoutineContext& context, QVariantList& args)
{
    const QVariant nota = toNumber(args.value(0), context.session().nls);
    if (nota.isNull())
        return {};
    return context.queryValue(
        QStringLiteral("SELECT T.LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN__RELACIONAMENTO_TITULO_RECEBER R "
                       "JOIN MERVA_FIN__TITULO_RECEBER T "
                       "ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
                       "WHERE (R.SEQUENCIAL_NOTA_SAIDA = ?1 OR R.SEQUENCIAL_NOTA_SAIDA IN "
                       "(SELECT S.SEQUENCIAL_NOTA_SAIDA FROM MERVA_MAT__NOTA_SAIDA S "
                       "JOIN MERVA_NFE__NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
                       "WHERE N.SEQUENCIAL_NOTA = ?1)) AND T.LINHA_DIGITAVEL_BOLETO IS NOT NULL "
                       "ORDER BY T.SEQUENCIAL_TITULO_RECEBER LIMIT 1"),
        {nota});
}

} // namespace

void registerPkgNotaFiscal(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO"), 3, setarFormaEmissao);
    registry.addProcedure(QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE"), 1, denegarNFe);
    registry.addProcedure(QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA"), 1,
                          validarRegraTransportadora);
    registry.addProcedure(QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE"), 7, cancelarNFe);
    registry.addFunction(QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA"), 1,
                         linhaDigitavelNota);
}

} // namespace erp::routines
