#pragma once

// What the CNAB 400 layouts of the banks share: the frame of the remittance (header, one detail per
// slip, trailer) and of the return (the whole file checked, then read); internal to the engine.

#include "BolCobranca.h"
#include "campos_retorno.h"

#include <QString>
#include <QStringList>
#include <span>

namespace slip {
class TBolCobranca;
}

namespace slip::cnab {

class Registro;

// What the detail records of both CNAB 400 layouts write at the same places: record type, the
// beneficiary's inscription and agency (1-21), and the payer's address (275-351).
void inicioDetalhe400(Registro& r, const TBolTitulo& t);
void enderecoDetalhe400(Registro& r, const TBolTitulo& t);

// The fields both return layouts keep at the same places.
namespace retorno400 {
inline constexpr CampoRetorno InscricaoCedente{2, 3, Conteudo::Texto, u"Tipo de inscrição do beneficiário"};
inline constexpr CampoRetorno CpfCnpjCedente{4, 17, Conteudo::Texto, u"CPF/CNPJ do beneficiário"};
inline constexpr CampoRetorno Agencia{18, 21, Conteudo::Texto, u"Agência"};
inline constexpr CampoRetorno SeuNumero{38, 62, Conteudo::Texto, u"Seu número"};
inline constexpr CampoRetorno Ocorrencia{109, 110, Conteudo::Numero, u"Código de ocorrência"};
inline constexpr CampoRetorno DataOcorrencia{111, 116, Conteudo::Data6, u"Data da ocorrência"};
inline constexpr CampoRetorno Vencimento{147, 152, Conteudo::Data6, u"Data de vencimento"};
inline constexpr CampoRetorno ValorTitulo{153, 165, Conteudo::Numero, u"Valor do título"};
inline constexpr CampoRetorno Tarifa{176, 188, Conteudo::Numero, u"Tarifa de cobrança"};
inline constexpr CampoRetorno Iof{215, 227, Conteudo::Numero, u"Valor do IOF"};
inline constexpr CampoRetorno Abatimento{228, 240, Conteudo::Numero, u"Valor do abatimento"};
inline constexpr CampoRetorno Desconto{241, 253, Conteudo::Numero, u"Valor do desconto"};
inline constexpr CampoRetorno ValorPago{254, 266, Conteudo::Numero, u"Valor pago"};
inline constexpr CampoRetorno Juros{267, 279, Conteudo::Numero, u"Juros de mora"};
inline constexpr CampoRetorno OutrosCreditos{280, 292, Conteudo::NumeroAparado, u"Outros créditos"};
inline constexpr CampoRetorno NomeSacado{325, 354, Conteudo::Texto, u"Nome do pagador"};
inline constexpr CampoRetorno Sequencial{395, 400, Conteudo::Numero, u"Número sequencial do registro"};
} // namespace retorno400

// What both return layouts read at the same places: the beneficiary's inscription and agency, the
// dates of occurrence and due, the amounts and the payer's name.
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
    QString codigo;                        // the bank the header must name at 77-79
    QString nome;                          // the bank's name in the messages
    QString naoERetorno;                   // follows the file name when the header is not a return
    CampoRetorno numeroArquivo;            // where the header keeps the file number
    std::span<const CampoRetorno> detalhe; // every field of a detail the bank reads
};

// Checks the header as the layouts say, then the whole file (conferirRetorno400); only then takes the
// file's name, date and number from the header and reads every detail (record type "1") with
// `lerDetalhe` into one working slip, which is copied into the collection after each. The working
// slip starts with the beneficiary's name and bank from the header.
void lerRetorno400(TBolCobranca& cobranca, const QStringList& retorno, const Retorno400& banco,
                   LerDetalhe400Fn lerDetalhe);

// The file as a whole: a header first and a trailer last, no other header or trailer between them,
// every line of 400 characters of the layouts' characters, every field of the details as the layout
// says, every record numbered by its line (395-400), and a trailer whose count of titles (18-25) and
// total of their amounts (26-39), when the bank fills them, are the details' own. Throws
// RetornoInvalido.
void conferirRetorno400(const QStringList& retorno, const Retorno400& banco);

} // namespace slip::cnab
