#pragma once

#include <QString>
#include <QVariant>

class QWidget;

// Entities used as emitter, driver or recipient must be active in the entity register.
namespace mdfe {

enum class Entidade { Emitente, Motorista, Destinatario };

// "Atenção! Esse <papel> encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "
QString entidadeInativada(Entidade papel);

// Whether an entity id that is set (not null, not 0) belongs to an inactive entity.
bool entidadeInativa(const QVariant& idEntidade);

// The error of an inactive entity; the focus goes to `foco` when it can take it; the action stops.
[[noreturn]] void recusaEntidadeInativa(Entidade papel, QWidget* foco = nullptr);

// An entity id that is set and inactive is refused as above.
void exigeEntidadeAtiva(const QVariant& idEntidade, Entidade papel, QWidget* foco = nullptr);

} // namespace mdfe
