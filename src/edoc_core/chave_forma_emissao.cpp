#include "edoc_core/chave_forma_emissao.h"

#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/kit/identificacao.h"

#include <QStringList>

namespace {

// Where a document is named by its key: the statements that carry the old key (:ANTIGA) over to
// the new one (:NOVA); :ID is the document's own id.
struct DocumentoChaveado
{
    QString leitura; // CHAVE_ACESSO and FORMA_EMISSAO of the document :ID
    QStringList atualizacoes;
    QString prefixoErro;
    int (*tpEmis)(int formaEmissao);
};

int mesmoCodigo(int formaEmissao)
{
    return formaEmissao;
}

const DocumentoChaveado& notaFiscal()
{
    static const DocumentoChaveado nota{
        QStringLiteral("SELECT /*PRG#5129*/ N.CHAVE_ACESSO, N.FORMA_EMISSAO FROM MERVA_NFE.NOTA_FISCAL N "
                       "WHERE N.ID_NOTA_FISCAL = :ID"),
        {QStringLiteral("UPDATE /*PRG#5129*/ MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :NOVA "
                        "WHERE ID_NOTA_FISCAL = :ID AND CHAVE_ACESSO = :ANTIGA"),
         QStringLiteral("UPDATE /*PRG#5129*/ MERVA_FIS.CTE_DOCUMENTO SET NFE_CHAVE_ACESSO = :NOVA "
                        "WHERE NFE_CHAVE_ACESSO = :ANTIGA AND ID_CTE IN "
                        "(SELECT C.ID_CTE FROM MERVA_FIS.CTE C WHERE NVL(C.SITUACAO, 'D') = 'D')"),
         QStringLiteral("UPDATE /*PRG#5129*/ MERVA_FIS.MDFE_DOCUMENTO SET CHAVE_ACESSO = :NOVA "
                        "WHERE CHAVE_ACESSO = :ANTIGA AND MODELO_TIPO = 3 AND ID_MDFE IN "
                        "(SELECT M.ID_MDFE FROM MERVA_FIS.MDFE M WHERE NVL(M.SITUACAO_MDFE, 'D') = 'D')"),
         QStringLiteral("UPDATE /*PRG#5129*/ MERVA_NFE.NOTA_REFERENCIADA SET CHAVE_ACESSO = :NOVA "
                        "WHERE CHAVE_ACESSO = :ANTIGA AND ID_NOTA_FISCAL IN "
                        "(SELECT R.ID_NOTA_FISCAL FROM MERVA_NFE.NOTA_FISCAL R WHERE NVL(R.SITUACAO, 'D') = 'D')")},
        QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! "),
        mesmoCodigo};
    return nota;
}

const DocumentoChaveado& conhecimento()
{
    static const QString emDigitacao =
        QStringLiteral("(SELECT C.ID_CTE FROM MERVA_FIS.CTE C WHERE NVL(C.SITUACAO, 'D') = 'D')");
    static const DocumentoChaveado cte{
        QStringLiteral("SELECT /*PRG#5127*/ C.CHAVE_ACESSO, C.FORMA_EMISSAO FROM MERVA_FIS.CTE C WHERE C.ID_CTE = :ID"),
        {QStringLiteral("UPDATE /*PRG#5127*/ MERVA_FIS.CTE SET CHAVE_ACESSO = :NOVA "
                        "WHERE ID_CTE = :ID AND CHAVE_ACESSO = :ANTIGA"),
         QStringLiteral("UPDATE /*PRG#5127*/ MERVA_FIS.MDFE_DOCUMENTO SET CHAVE_ACESSO = :NOVA "
                        "WHERE CHAVE_ACESSO = :ANTIGA AND MODELO_TIPO = 1 AND ID_MDFE IN "
                        "(SELECT M.ID_MDFE FROM MERVA_FIS.MDFE M WHERE NVL(M.SITUACAO_MDFE, 'D') = 'D')"),
         QStringLiteral("UPDATE /*PRG#5127*/ MERVA_FIS.CTE_DOCUMENTO_ANTERIOR SET CHAVE_ACESSO = :NOVA "
                        "WHERE CHAVE_ACESSO = :ANTIGA AND ID_CTE IN ") + emDigitacao,
         QStringLiteral("UPDATE /*PRG#5127*/ MERVA_FIS.CTE_COMPLEMENTO SET CHAVE_ACESSO = :NOVA "
                        "WHERE CHAVE_ACESSO = :ANTIGA AND ID_CTE IN ") + emDigitacao,
         QStringLiteral("UPDATE /*PRG#5127*/ MERVA_FIS.CTE SET CHAVE_ACESSO_REFERENCIADO = :NOVA "
                        "WHERE CHAVE_ACESSO_REFERENCIADO = :ANTIGA AND NVL(SITUACAO, 'D') = 'D'"),
         QStringLiteral("UPDATE /*PRG#5127*/ MERVA_FIS.CTE SET CHAVE_ACESSO_COMPLEMENTO = :NOVA "
                        "WHERE CHAVE_ACESSO_COMPLEMENTO = :ANTIGA AND NVL(SITUACAO, 'D') = 'D'")},
        QStringLiteral("Problemas ao setar a forma de Emissão do CTe! "),
        tpEmisCTe};
    return cte;
}

void vincular(db::Query& query, const char* nome, const QVariant& valor)
{
    if (db::Param* parametro = query.params().findParam(QLatin1String(nome)))
        parametro->setValue(valor);
}

QString chavearParaFormaEmissao(const DocumentoChaveado& documento, int id, const QString& conexao)
{
    try {
        db::Database* banco = db::Database::find(conexao);
        if (!banco)
            throw platform::Error(QStringLiteral("Conexão %1 não encontrada.").arg(conexao));
        // The key is read and written in one transaction: another desktop keying the same document
        // waits, and nothing names half the documents by the old key.
        db::Transaction transacao(*banco);
        db::Query leitura(nullptr, conexao);
        leitura.setSqlText(documento.leitura);
        leitura.paramByName(QStringLiteral("ID")).setAsInteger(id);
        leitura.open();
        const QString antiga = leitura.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
        const db::Field& forma = leitura.fieldByName(QStringLiteral("FORMA_EMISSAO"));
        const int tpEmis = documento.tpEmis(forma.isNull() ? 1 : int(forma.asInteger()));
        const QString nova = chaveComFormaEmissao(antiga, tpEmis);
        if (nova == antiga)
            return antiga;
        for (const QString& sql : documento.atualizacoes) {
            db::Query atualizacao(nullptr, conexao);
            atualizacao.setSqlText(sql);
            vincular(atualizacao, "NOVA", nova);
            vincular(atualizacao, "ANTIGA", antiga);
            vincular(atualizacao, "ID", id);
            atualizacao.execSql();
        }
        transacao.commit();
        return nova;
    } catch (const std::exception& e) {
        throw platform::Error(documento.prefixoErro + platform::messageOf(e));
    }
}

} // namespace

QString chaveComFormaEmissao(const QString& chave, int tpEmis)
{
    if (!kit::chaveBemFormada(chave) || tpEmis < 1 || tpEmis > 9 || chave.mid(34, 1) == QString::number(tpEmis))
        return chave;
    const QString base = chave.left(34) + QString::number(tpEmis) + chave.mid(35, 8);
    return base + QString::number(kit::digitoChave(base));
}

int tpEmisCTe(int formaEmissao)
{
    return formaEmissao == 2 ? 4 : formaEmissao;
}

QString chavearNFeParaFormaEmissao(int id_nota, const QString& conexao)
{
    return chavearParaFormaEmissao(notaFiscal(), id_nota, conexao);
}

QString chavearCTeParaFormaEmissao(int id_cte, const QString& conexao)
{
    return chavearParaFormaEmissao(conhecimento(), id_cte, conexao);
}

QString documentoContingenciaPendente(const QString& armazenado, const QString& prefixo, const QString& chave,
                                      int tpEmis)
{
    if (!kit::chaveBemFormada(chave) || armazenado.contains(QStringLiteral("<%1Proc").arg(prefixo.toLower())))
        return {};
    const QString abertura = QLatin1Char('<') + prefixo;
    qsizetype inicio = armazenado.indexOf(abertura + QLatin1Char(' '));
    if (inicio < 0)
        inicio = armazenado.indexOf(abertura + QLatin1Char('>'));
    const QString fechamento = QStringLiteral("</") + prefixo + QLatin1Char('>');
    const qsizetype fim = inicio < 0 ? -1 : armazenado.indexOf(fechamento, inicio);
    if (fim < 0)
        return {};
    const QString documento = armazenado.mid(inicio, fim + fechamento.size() - inicio);
    if (!documento.contains(QStringLiteral("Id=\"%1%2\"").arg(prefixo, chave)) ||
        !documento.contains(QLatin1String("<Signature")) ||
        !documento.contains(QStringLiteral("<tpEmis>%1</tpEmis>").arg(tpEmis)))
        return {};
    return documento;
}

