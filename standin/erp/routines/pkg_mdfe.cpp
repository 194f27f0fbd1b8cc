#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QHash>
#include <algorithm>

namespace erp::routines {
namespace {

// A manifest number has at most nine digits.
constexpr qint64 kLastNumber = 999999999;
const QString kManifestSpecies = QStringLiteral("MDF");

[[noreturn]] void refuse(const QString& text)
{
    throw db::OracleError(QStringLiteral("ORA-20001: ") + text);
}

// Series are numbers written with or without leading zeros: "001" and "1" are one series.
QString seriesKey(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    bool number = !text.isEmpty();
    for (const QChar c : text)
        number = number && c.isDigit();
    return number ? QString::number(text.toLongLong()) : text;
}

QVariant gerarNumeroMdfe(db::RoutineContext& context, QVariantList& args)
{
    const QVariant entity = toNumber(args.value(0), context.session().nls);
    const QString series = seriesKey(args.value(1));
    const QString species = args.value(2).toString().trimmed().toUpper();
    if (entity.isNull() || entity.toLongLong() <= 0)
        refuse(QStringLiteral("Emitente não informado para a numeração do MDFe."));
    if (series.isEmpty())
        refuse(QStringLiteral("Série não informada para a numeração do MDFe."));
    if (species.isEmpty())
        refuse(QStringLiteral("Espécie não informada para a numeração do MDFe."));

    const qint64 emitter = entity.toLongLong();
    qint64 last = context
                      .queryValue(QStringLiteral("SELECT ULTIMO_NUMERO FROM MERVA_FIS__MDFE_NUMERACAO "
                                                 "WHERE ID_ENTIDADE = ?1 AND SERIE = ?2 AND ESPECIE = ?3"),
                                  {emitter, series, species})
                      .toLongLong();
    // Numbers the manifests already hold (typed, imported, or drawn before the counter existed)
    // are never handed out again.
    if (species == kManifestSpecies) {
        const QList<QVariantList> stored = context.queryRows(
            QStringLiteral("SELECT SERIE, MAX(NUMERO_MDFE) FROM MERVA_FIS__MDFE "
                           "WHERE EMITENTE_ID_ENTIDADE = ?1 AND NUMERO_MDFE IS NOT NULL GROUP BY SERIE"),
            {emitter});
        for (const QVariantList& row : stored)
            if (seriesKey(row.value(0)) == series)
                last = std::max(last, row.value(1).toLongLong());
    }
    if (last >= kLastNumber)
        refuse(QStringLiteral("Numeração do MDFe esgotada para a série %1 do emitente %2.")
                   .arg(series)
                   .arg(emitter));

    const qint64 next = last + 1;
    context.exec(
        QStringLiteral("INSERT INTO MERVA_FIS__MDFE_NUMERACAO (ID_ENTIDADE, SERIE, ESPECIE, ULTIMO_NUMERO) "
                       "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (ID_ENTIDADE, SERIE, ESPECIE) "
                       "DO UPDATE SET ULTIMO_NUMERO = excluded.ULTIMO_NUMERO"),
        {emitter, series, species, next});
    return QVariant(next);
}

QVariant fecharReabrirMdfe(db::RoutineContext& context, QVariantList& args)
{
    const QVariant id = toNumber(args.value(0), context.session().nls);
    if (id.isNull())
        refuse(QStringLiteral("MDFe não informado."));
    const QList<QVariantList> rows = context.queryRows(
        QStringLiteral("SELECT SITUACAO_FECHAMENTO, SITUACAO_MDFE FROM MERVA_FIS__MDFE WHERE ID_MDFE = ?1"), {id});
    if (rows.isEmpty())
        refuse(QStringLiteral("MDFe %1 não encontrado.").arg(id.toString()));
    const QString state =
        rows.front().value(0).toString() == QLatin1String("F") ? QStringLiteral("A") : QStringLiteral("F");
    context.exec(QStringLiteral("UPDATE MERVA_FIS__MDFE SET SITUACAO_FECHAMENTO = ?1 WHERE ID_MDFE = ?2"),
                 {state, id});
    // A manifest released in typing gets the access key of its data as they are now (number and
    // series may have changed while it was open); without the data for one it has none.
    const QString situacao = rows.front().value(1).toString();
    if (state == QLatin1String("F") && (situacao.isEmpty() || situacao == QLatin1String("D"))) {
        const QString chave = chaveAcessoMDFe(context, id);
        context.exec(QStringLiteral("UPDATE MERVA_FIS__MDFE SET CHAVE_ACESSO = ?1, CHAVE_ACESSO_DIGITO = ?2 "
                                    "WHERE ID_MDFE = ?3"),
                     {chave.isEmpty() ? QVariant() : QVariant(chave),
                      chave.isEmpty() ? QVariant() : QVariant(chave.right(1).toInt()), id});
    }
    return {};
}

// The descriptions the document manager's MDF-e page lists; null for a value without one.
QVariant descricao(const QVariant& valor, const QHash<QString, QString>& descricoes)
{
    const QString chave = valor.toString().trimmed().toUpper();
    return descricoes.contains(chave) ? QVariant(descricoes.value(chave)) : QVariant();
}

QVariant descricaoSituacaoMdfe(db::RoutineContext&, QVariantList& args)
{
    // The names the manifest list gives the same letters, so that a manifest is called the same
    // on both screens; the list has no name of its own for one in process.
    static const QHash<QString, QString> descricoes{
        {QStringLiteral("D"), QStringLiteral("Aberto")},
        {QStringLiteral("P"), QStringLiteral("Processamento")},
        {QStringLiteral("A"), QStringLiteral("Emitido")},
        {QStringLiteral("G"), QStringLiteral("Denegado")},
        {QStringLiteral("C"), QStringLiteral("Cancelado")},
        {QStringLiteral("E"), QStringLiteral("Encerrado")},
    };
    return descricao(args.value(0), descricoes);
}

QVariant descricaoFormaEmissao(db::RoutineContext& context, QVariantList& args)
{
    static const QHash<QString, QString> descricoes{
        {QStringLiteral("1"), QStringLiteral("Normal")},
        {QStringLiteral("2"), QStringLiteral("Contingência")},
    };
    const QVariant codigo = toNumber(args.value(0), context.session().nls);
    return codigo.isNull() ? QVariant() : descricao(QString::number(codigo.toLongLong()), descricoes);
}

QVariant descricaoTipoEmitente(db::RoutineContext& context, QVariantList& args)
{
    static const QHash<QString, QString> descricoes{
        {QStringLiteral("1"), QStringLiteral("Prestador de serviço de transporte")},
        {QStringLiteral("2"), QStringLiteral("Transportador de carga própria")},
        {QStringLiteral("3"), QStringLiteral("Prestador de serviço de transporte com CT-e globalizado")},
    };
    const QVariant codigo = toNumber(args.value(0), context.session().nls);
    return codigo.isNull() ? QVariant() : descricao(QString::number(codigo.toLongLong()), descricoes);
}

} // namespace

void registerPkgMdfe(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA_FIS.PKG_MDFE.GERAR_NUMERO_MDFE"), 3, gerarNumeroMdfe,
                         db::RoutineRegistry::Access::Writes);
    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_MDFE.FECHAR_REABRIR_MDFE"), 1, fecharReabrirMdfe);
    registry.addFunction(QStringLiteral("MERVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO"), 1, descricaoSituacaoMdfe);
    registry.addFunction(QStringLiteral("MERVA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO"), 1,
                         descricaoFormaEmissao);
    registry.addFunction(QStringLiteral("MERVA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE"), 1,
                         descricaoTipoEmitente);
}

} // namespace erp::routines
