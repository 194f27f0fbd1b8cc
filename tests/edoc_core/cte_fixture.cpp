#include "cte_fixture.h"

#include "edoc_core/tx2/tx2_cte.h"
#include "frame/U_MERVA.h"
#include "platform/kit/kit.h"

void CTeFixture::SetUp()
{
    MDFeFixture::SetUp();
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET DATA_EMISSAO = TO_DATE(:DATA, 'YYYY-MM-DD HH24:MI:SS') "
                        "WHERE ID_CTE BETWEEN 501 AND 505"),
         {{"DATA", relogioDoBanco(QStringLiteral("2024-03-05T14:00:00-03:00"))}});
    for (const auto& [id, chave] : {std::pair{501, kChave501}, std::pair{502, kChave502}, std::pair{503, kChave503}})
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET CHAVE_ACESSO = :CHAVE WHERE ID_CTE = :ID"),
             {{"CHAVE", chave}, {"ID", id}});
    m_kitCTe = kit::criarKitCTe();
    configurar(*m_kitCTe, certificadoOutroCnpj());
    m_kitCTe->setCNPJ(QStringLiteral("47.382.915/0001-72"));
    m_kitCTe->setUF(QStringLiteral("PR"));
}

QVariant CTeFixture::colunaCTe(const char* nome, int idCte)
{
    return valor(QStringLiteral("SELECT %1 FROM MERVA_FIS.CTE WHERE ID_CTE = :ID").arg(QLatin1String(nome)),
                 {{"ID", idCte}});
}

db::Query& CTeFixture::selecionarCTe(const QList<int>& ids)
{
    LimpaClausulaIn(1);
    for (const int id : ids)
        InsereClausulaIn(1, id);
    m_selecaoCTe = std::make_unique<db::Query>();
    m_selecaoCTe->setSqlText(QStringLiteral("SELECT ID_CTE, NUMERO_DOCUMENTO, CHAVE_ACESSO, SITUACAO FROM MERVA_FIS.CTE "
                                            "WHERE ID_CTE IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1) "
                                            "ORDER BY NUMERO_DOCUMENTO"));
    m_selecaoCTe->open();
    return *m_selecaoCTe;
}

TRetornoManager CTeFixture::enviarCTe(const QList<int>& ids, const OpcoesEnvioCTe& opcoes)
{
    EnvioCTe envio(*m_kitCTe, m_log);
    return envio.enviarLoteCTe(selecionarCTe(ids), ids, opcoes);
}

QStringList CTeFixture::tx2(int idCte)
{
    TCTe cte;
    cte.id_cte = idCte;
    cte.chave_acesso = colunaCTe("CHAVE_ACESSO", idCte).toString();
    montarTX2CTe(cte);
    return cte.CTe;
}
