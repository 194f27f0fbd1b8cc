#include "edoc_core/nfe/contingencia_nfe.h"

#include "edoc_core/chave_forma_emissao.h"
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

bool nfeContingenciaPendente(double id_nota)
{
    db::Query nota;
    nota.setSqlText(QStringLiteral("SELECT /*PRG#5240*/ N.SITUACAO, N.FORMA_EMISSAO, N.CHAVE_ACESSO, N.ARQUIVO_NFE "
                                   "FROM MERVA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = :ID_NOTA"));
    nota.paramByName(QStringLiteral("ID_NOTA")).setAsFloat(id_nota);
    nota.open();
    const int forma = int(nota.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger());
    return !nota.isEmpty() && nota.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("P") &&
           (forma == 4 || forma == 5) &&
           !documentoContingenciaPendente(nota.fieldByName(QStringLiteral("ARQUIVO_NFE")).asString(), QStringLiteral("NFe"),
                                          nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed(), forma)
                .isEmpty();
}

