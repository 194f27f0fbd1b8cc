#include "edoc_frame/pagina_dfe.h"

#include "edoc_frame/pagina_notas_sql.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace edoc {

PaginaDFe::PaginaDFe(IMolduraManager& moldura, QWidget* aba)
    : PaginaEdoc(moldura, TipoPagina::DFe, aba), Q_NotasDestinadas(new db::Query(this))
{
    Q_NotasDestinadas->setObjectName(QStringLiteral("Q_NotasDestinadas"));
    Q_NotasDestinadas->setSqlText(sql_nfe::notasDestinadas());
}

bool PaginaDFe::abrir(int id_nota_fiscal)
{
    Q_NotasDestinadas->close();
    Q_NotasDestinadas->paramByName(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_NotasDestinadas->open();
    if (Q_NotasDestinadas->isEmpty() || Q_NotasDestinadas->fieldByName(QStringLiteral("IMPORTADA")).asInteger() != 1)
        return false;
    IMolduraManager& m = moldura();
    for (const BotaoManager botao : {BotaoManager::Envia, BotaoManager::Resolve, BotaoManager::Comprovante,
                                     BotaoManager::Documentos, BotaoManager::TermoCompromisso, BotaoManager::Encerra,
                                     BotaoManager::Inutiliza, BotaoManager::Certificados, BotaoManager::Cancela,
                                     BotaoManager::Reenvia, BotaoManager::Selecao, BotaoManager::ExportaRomaneio})
        m.exibirBotao(botao, false);
    for (const BotaoManager botao : {BotaoManager::Preview, BotaoManager::Imprime, BotaoManager::Exporta})
        m.exibirBotao(botao, true);
    const QString especie = Q_NotasDestinadas->fieldByName(QStringLiteral("ESPECIE")).asString().toUpper();
    m.definirDocumentoImpresso(especie == QLatin1String("CTE") ? QStringLiteral("DACTE") : QStringLiteral("DANFE"));
    return true;
}

TNFe PaginaDFe::resultadoNFe() const
{
    TNFe nota;
    if (!Q_NotasDestinadas->active() || Q_NotasDestinadas->isEmpty())
        return nota;
    nota.id_nota = int(Q_NotasDestinadas->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger());
    nota.situacao = Q_NotasDestinadas->fieldByName(QStringLiteral("SITUACAO")).asString();
    nota.descricao_situacao = Q_NotasDestinadas->fieldByName(QStringLiteral("SITUACAO_NOTA")).asString();
    return nota;
}

db::DataSet* PaginaDFe::queryPrincipal() const
{
    return Q_NotasDestinadas;
}

} // namespace edoc
