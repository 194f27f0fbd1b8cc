#pragma once

// What the CNAB 400 layouts of the banks share: the frame of the remittance (header, one detail per
// slip, trailer) and of the return reading; internal to the engine.

#include "BolCobranca.h"

#include <QString>
#include <QStringList>

namespace slip {
class TBolCobranca;
}

namespace slip::cnab {

class Registro;

// What the detail records of both CNAB 400 layouts write at the same places: record type, the
// beneficiary's inscription and agency (1-21), and the payer's address (275-351).
void inicioDetalhe400(Registro& r, const TBolTitulo& t);
void enderecoDetalhe400(Registro& r, const TBolTitulo& t);

// What both return layouts keep at the same places: the beneficiary's inscription and agency, the
// amounts and the payer's name.
void lerComumDetalhe400(const QString& linha, TBolTitulo& t);

using Cabecalho400Fn = QString (*)(const TBolCobranca& cobranca, const TBolTitulo& primeiro);
using Detalhe400Fn = QString (*)(const TBolTitulo& titulo, int indice);
using LerDetalhe400Fn = void (*)(const QString& linha, TBolTitulo& titulo);

// Header from the first slip, then a detail per slip, each slip checked to belong to the bank
// (`codigo`, named `nome` in the message), then the trailer.
void gerarRemessa400(const TBolCobranca& cobranca, QStringList& remessa, Cabecalho400Fn cabecalho,
                     Detalhe400Fn detalhe, const QString& codigo, const QString& nome);

struct Retorno400
{
    QString codigo;          // the bank the header must name at 77-79
    QString nome;            // the bank's name in the messages
    QString naoERetorno;     // follows the file name when the header is not a collection return
    int numeroArquivoDe = 0; // where the header keeps the file number
    int numeroArquivoAte = 0;
};

// Checks the header and takes the file's name, date and number from it; then every line between
// header and trailer that starts with "1" is read by `lerDetalhe` into one working slip, which is
// copied into the collection after each. The working slip starts with the beneficiary's name and
// bank from the header.
void lerRetorno400(TBolCobranca& cobranca, const QStringList& retorno, const Retorno400& banco,
                   LerDetalhe400Fn lerDetalhe);

} // namespace slip::cnab
