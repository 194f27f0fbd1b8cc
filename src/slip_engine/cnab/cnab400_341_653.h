#pragma once

// The CNAB 400 layout that banks 341 and 653 share; they differ only in the code they write and
// require and in the name their messages give. Internal to the engine.

#include <QString>
#include <QStringList>

namespace slip {
class TBolCobranca;
}

namespace slip::cnab {

bool gerarRemessa341e653(TBolCobranca& cobranca, QStringList& remessa, const QString& codigo,
                         const QString& nome);
bool lerRetorno341e653(TBolCobranca& cobranca, const QStringList& retorno, const QString& codigo,
                       const QString& nome);

} // namespace slip::cnab
