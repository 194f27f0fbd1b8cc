#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "mdfe_fixture.h"

#include <QStringList>

// The demo database's notes (3501 to 3508) issued on 2024-03-05 in Paraná, their keys made again
// for that month, the authority's stand-in and the NF-e kit component of company 1 in homologation.
class NFeFixture : public KitFixture
{
protected:
    static inline const QList<int> kNotasKit{3501, 3502, 3503, 3504, 3505, 3506};

    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant valor(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    // The note's TX2 lines as the builder makes them.
    QStringList tx2(int idNota);
    static QString chaveDaNota(int idNota);

    TestDatabase m_banco;
    std::unique_ptr<kit::IKitNFe> m_nfe;
    LogGravado m_log;
};
