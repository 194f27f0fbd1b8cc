#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace report {
class Document;
}

// The freight letters of subcontracted CT-e: one A4 sheet per letter with three copies, each with
// its notice; a CT-e whose trip has a CIOT registration prints as a road transport contract.

// One letter as the sheet reads it: the letter's row (columns as `Q_CartaFrete` names them,
// upper case) and whether its emitter prints the header only on letters with a CIOT.
struct CartaFreteImpressao
{
    QVariantMap linha;
    bool retirarCabecalho = false; // `retirar_cabecalho_carta_frete` = 1 for the letter's emitter
    QImage logotipo;               // the company's logo, beside the emitter's header of each copy
};

// Whether the letter has a CIOT registration: a registration of blanks is one too.
bool temRegistroCiot(const QVariantMap& linha);

// What a letter shows of its emitter's header. Without the parameter everything stays; with it the
// title goes, and the emitter's header (logo, name, CNPJ, state registration, address, CEP with
// their captions, and the captions "ADIANTAMENTO DE FRETE" and "MOTORISTA") and "RODOVIÁRIO DE
// BENS" go on letters with a CIOT registration only. Decided anew for every letter.
struct CabecalhoCartaFrete
{
    bool emitente = true;
    bool titulo = true;     // "CONTRATO DE TRANSPORTES" or "CARTA FRETE"
    bool rodoviario = true; // "RODOVIÁRIO DE BENS", on contracts
};
CabecalhoCartaFrete ajustarCabecalhoCartaFrete(const CartaFreteImpressao& carta);

// The notice of each copy, top to bottom (`ppMemo3`, `ppMemo1`, `ppMemo2`), decided by the letter's
// own CIOT registration.
std::vector<QStringList> avisosCartaFrete(const QString& registroCiot);

// The sheets, one per letter, each decided by its own row (notice, title, header); `semValor`
// stripes every copy with "Sem Valor".
report::Document documentoCartasFrete(const std::vector<CartaFreteImpressao>& cartas, bool semValor);

// What the reprint of letters printed before comes to.
struct DecisaoReimpressao
{
    bool imprimir = false;
    bool semValor = true;
    bool registrar = false; // a print row per letter
};

// A user not listed for valid reprints gets the striped copies without a question; a listed user
// is asked (`perguntar` answers Yes or No and leaves "Modo Rascunho." as the user left it, ticked
// when it opens): No prints nothing, Yes prints striped in draft mode, else valid and recorded.
struct RespostaReimpressao
{
    bool sim = false;
    bool rascunho = true;
};
DecisaoReimpressao decidirReimpressao(bool usuarioListado, const QStringList& numerosCartas,
                                      const std::function<RespostaReimpressao(const QString& texto)>& perguntar);
