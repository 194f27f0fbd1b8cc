#include "edoc_core/nfe/contingencia_nfe.h"

#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

void setarFormaEmissaoNFe(int id_nota, int forma_emissao, const QString& justificativa)
{
    try {
        db::Query query;
        query.setSqlText(QStringLiteral("BEGIN\n"
                                        "  MERVA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(:P_ID_NOTA, :P_FORMA_EMISSAO, :P_JUSTIFICATIVA);\n"
                                        "  COMMIT;\n"
                                        "END;"));
        query.paramByName(QStringLiteral("P_ID_NOTA")).setAsInteger(id_nota);
        query.paramByName(QStringLiteral("P_FORMA_EMISSAO")).setAsInteger(forma_emissao);
        query.paramByName(QStringLiteral("P_JUSTIFICATIVA")).setAsString(justificativa);
        query.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! ") +
                              platform::messageOf(e));
    }
}

void aplicarFormaEmissaoNFe(TNFe& nota, const TFormaEmissao& forma, const QString& motivo)
{
    nota.descricaoFormaEmissao = forma.descricao;
    setarFormaEmissaoNFe(nota.id_nota, forma.codigo, motivo);
}

int contarNFeEpecNaoAutorizadas(double codigoEmpresa)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT /*PRG#5004*/ COUNT(*) QUANTIDADE\n"
                                    "  FROM MERVA_NFE.NOTA_FISCAL N\n"
                                    " WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                    "   AND N.CHAVE_ACESSO IS NOT NULL\n"
                                    "   AND SUBSTR(N.CHAVE_ACESSO, 21, 2) = '55'\n"
                                    "   AND N.SITUACAO = 'P'\n"
                                    "   AND N.FORMA_EMISSAO = '4'"));
    query.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    query.open();
    return int(query.fields(0).asInteger());
}
