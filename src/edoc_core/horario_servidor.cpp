#include "edoc_core/horario_servidor.h"

#include "edoc_core/horario_mdfe.h"

#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

TRetornoManager noRelogioDoEstado(TRetornoManager retorno)
{
    return noRelogioDoEstado(std::move(retorno), db::kSharedDatabaseName);
}

TRetornoManager noRelogioDoEstado(TRetornoManager retorno, const QString& conexao)
{
    db::Query estado(nullptr, conexao);
    estado.setSqlText(QStringLiteral("SELECT /*PRG#5048*/ UF, FUSO_HORARIO FROM MERVA_MAT.ESTADO "
                                     "WHERE CODIGO_ORGAO_SEFAZ = TO_NUMBER(SUBSTR(:CHAVE_ACESSO, 1, 2))"));
    estado.paramByName(QStringLiteral("CHAVE_ACESSO")).setAsString(retorno.chaveAcesso.trimmed());
    estado.open();
    const QString uf = estado.isEmpty() ? QString() : estado.fieldByName(QStringLiteral("UF")).asString();
    const QString fuso = estado.isEmpty() ? QString() : estado.fieldByName(QStringLiteral("FUSO_HORARIO")).asString();
    for (QString* horario : {&retorno.dataAutorizacao, &retorno.dataCancelamento, &retorno.dataEncerramento})
        *horario = horarioNoEstado(*horario, fuso, uf);
    return retorno;
}
