#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QHash>

namespace erp::routines {
namespace {

// The notes' (and coupons') status letters, one name each wherever a note is shown; null for any
// other letter.
QVariant descricaoSituacao(db::RoutineContext&, QVariantList& args)
{
    static const QHash<QString, QString> descricoes{
        {QStringLiteral("D"), QStringLiteral("Em Digitação")},    {QStringLiteral("P"), QStringLiteral("Processamento")},
        {QStringLiteral("A"), QStringLiteral("Autorizada")},   {QStringLiteral("G"), QStringLiteral("Denegada")},
        {QStringLiteral("C"), QStringLiteral("Cancelada")},    {QStringLiteral("E"), QStringLiteral("Encerrada")},
        {QStringLiteral("I"), QStringLiteral("Inutilizada")},  {QStringLiteral("B"), QStringLiteral("Anulada")},
        {QStringLiteral("X"), QStringLiteral("Uso Indevido")}, {QStringLiteral("R"), QStringLiteral("Rejeitada")},
    };
    const QString letra = args.value(0).toString().trimmed().toUpper();
    return descricoes.contains(letra) ? QVariant(descricoes.value(letra)) : QVariant();
}

// 14 digits as 99.999.999/9999-99, 11 as 999.999.999-99; anything else unchanged.
QVariant formataCnpjCpf(db::RoutineContext&, QVariantList& args)
{
    if (args.value(0).isNull())
        return {};
    const QString d = digitos(args.value(0));
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    if (d.size() == 11)
        return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    return args.value(0).toString();
}

// State registrations have a mask per state; the stand-in keeps them as stored.
QVariant formataRgInscricao(db::RoutineContext&, QVariantList& args)
{
    return args.value(0).isNull() ? QVariant() : QVariant(args.value(0).toString().trimmed());
}

// What was received on a receivable title so far; 0 for an unknown title.
QVariant valorRecebidoTodos(db::RoutineContext& context, QVariantList& args)
{
    const QVariant valor = context.queryValue(
        QStringLiteral(
            "SELECT VALOR_RECEBIDO FROM MERVA_FIN__TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = ?1"),
        {args.value(0)});
    return valor.isNull() ? 0.0 : valor.toDouble();
}

} // namespace

void registerEdocNativo(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA_NFE.DESCRICAO_SITUACAO"), 1, descricaoSituacao);
    registry.addFunction(QStringLiteral("MERVA_PDV.DESCRICAO_SITUACAO"), 1, descricaoSituacao);
    registry.addFunction(QStringLiteral("MERVA.FORMATA_CNPJ"), 1, formataCnpjCpf);
    registry.addFunction(QStringLiteral("MERVA.FORMATA_CPF"), 1, formataCnpjCpf);
    registry.addFunction(QStringLiteral("MERVA.FORMATA_RG_INSCRICAO"), 1, formataRgInscricao);
    registry.addFunction(QStringLiteral("MERVA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS"), 1, valorRecebidoTodos);
    // The point-of-sale schema has its own copy of the digits routine.
    if (const db::RoutineRegistry::Entry* soNumero = registry.find(QStringLiteral("MERVA.SO_NUMERO")))
        registry.addFunction(QStringLiteral("MERVA_PDV.SO_NUMERO"), 1, soNumero->routine);
}

} // namespace erp::routines
