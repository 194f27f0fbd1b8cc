#pragma once

#include "edoc_core/cte/envio_cte.h"
#include "mdfe_fixture.h"

// The demo database's CT-e 501 to 503 (typing, layout 4.00, on trip 520) issued 2024-03-05 14:00
// in Paraná with keys of that month, the simulated authority, and the CT-e kit component configured
// for company 1 (PR) in homologation.
class CTeFixture : public MDFeFixture
{
protected:
    static inline const QString kChave501 = QStringLiteral("41240347382915000172570010000020011382710641");
    static inline const QString kChave502 = QStringLiteral("41240347382915000172570010000020021529173840");
    static inline const QString kChave503 = QStringLiteral("41240347382915000172570010000020031617283955");

    void SetUp() override;

    QVariant colunaCTe(const char* coluna, int idCte);
    // Key list 1 holds the CT-e, and the selection is read as the page reads it.
    db::Query& selecionarCTe(const QList<int>& ids);
    TRetornoManager enviarCTe(const QList<int>& ids, const OpcoesEnvioCTe& opcoes = {});
    QStringList tx2(int idCte);

    std::unique_ptr<kit::IKitCTe> m_kitCTe;
    std::unique_ptr<db::Query> m_selecaoCTe;
};
