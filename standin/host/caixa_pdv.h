#pragma once

#include <QTextStream>

namespace db {
class Connection;
} // namespace db

namespace host {

class ModuleLibrary;

// The point of sale's till: sends the coupon as an NFC-e through the module's point-of-sale API,
// prints its second copy and cancels it, writing the tape to `saida`; a coupon of a SAT company
// that is not an NFC-e goes to the SAT as a CF-e and is cancelled there. True when the coupon was
// authorised and then cancelled.
bool executarCupomPDV(ModuleLibrary& modulo, db::Connection& conexao, int empresa, double idCupom, QTextStream& saida);

} // namespace host
