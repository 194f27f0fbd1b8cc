#pragma once

#include <memory>

class ITransferenciaExpedicao;
class QWidget;

// The shipped-box transfer form as the invoice cancellation dialog drives it: one form, owned by
// `dono`, per transfer or undo.
std::unique_ptr<ITransferenciaExpedicao> criarTransferenciaExpedicao(QWidget* dono);
