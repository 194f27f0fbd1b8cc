#include "mdfe/mdfe_entidade.h"

#include "frame/U_MERVA.h"
#include "mdfe/mdfe_documento_comum.h"
#include "platform/core/error.h"
#include "platform/ui/message_dialogs.h"

namespace mdfe {

QString entidadeInativada(Entidade papel)
{
    const QString nome = papel == Entidade::Emitente    ? QStringLiteral("Emitente")
                         : papel == Entidade::Motorista ? QStringLiteral("Motorista")
                                                        : QStringLiteral("Destinatário");
    return QStringLiteral("Atenção! Esse %1 encontra-se inativado no Sistema. Verificar o Cadastro de "
                          "Entidades! ")
        .arg(nome);
}

bool entidadeInativa(const QVariant& idEntidade)
{
    return !idEntidade.isNull() && idEntidade.toDouble() != 0 &&
           VerificaEntidadeAtiva(idEntidade.toDouble()) == 0;
}

void recusaEntidadeInativa(Entidade papel, QWidget* foco)
{
    ui::error(entidadeInativada(papel));
    documento::focaSePuder(foco);
    throw platform::Abort();
}

void exigeEntidadeAtiva(const QVariant& idEntidade, Entidade papel, QWidget* foco)
{
    if (entidadeInativa(idEntidade))
        recusaEntidadeInativa(papel, foco);
}

} // namespace mdfe
