#pragma once

// Fixed-width records of the remittance and return files: writing them field by field and reading
// their fields back; internal to the engine.

#include "BolCobranca.h"
#include "bol_campos.h"
#include "slip_error.h"

#include <QString>
#include <QStringView>
#include <span>

namespace slip::cnab {

using campos::B;
using campos::Campo;
using campos::L;
using campos::L0;
using campos::Z;

// A record written field by field in position order. Every field names the position it starts at,
// so a field of the wrong width is caught at the next one instead of shifting the rest of the record.
class Registro
{
public:
    explicit Registro(int tamanho);

    // Positions count from 1. A field that does not start where the record has got to is a fault of
    // the writer, never of the data: it throws std::logic_error.
    Registro& em(int posicao, QStringView valor);

    // The finished record; std::logic_error when it is not exactly as long as declared.
    QString texto() const;

private:
    int m_tamanho;
    QString m_texto;
};

QString brancos(int n);
QString zeros(int n);

// Dates of the records; a date not set is written as the zero date of the model (30/12/1899).
QString dataDDMMAAAA(const QDateTime& data);
QString dataDDMMAA(const QDateTime& data);
QString horaHHMMSS(const QDateTime& data);

// An amount in whole cents, `n` digits zero-filled. A negative amount, or one with more digits than
// the field holds, would reach the bank as another amount: the slip is refused instead.
QString centavos(const Currency& valor, int n, const TBolTitulo& titulo);

// "#,##0.00" with the Brazilian separators, to the nearest cent; and of an amount in cents (the
// totals of a return, which may not fit an amount).
QString valorBrasileiro(const Currency& valor);
QString centavosBrasileiros(__int128 centavos);

// The bank code of the slip's beneficiary account, three digits.
QString codigoBanco(const TBolTitulo& titulo);

// Characters `de` to `ate` of a line (from 1, both included); shorter or empty when the line ends
// before them.
QStringView campo(const QString& linha, int de, int ate);

// The character at `posicao` (from 1), or a blank past the end of the line.
QChar caractere(const QString& linha, int posicao);

// "1" or "01" person, "2" or "02" company, anything else other.
TTipoInscricao inscricaoDoCodigo(QStringView codigo);

// "01" person, "02" company, "03" other: the inscription codes of the CNAB 400 details.
QString codigoInscricao400(TTipoInscricao tipo);

// The message of a slip that a remittance layout cannot carry.
QString comTitulo(const QString& mensagem, const TBolTitulo& titulo);

// A number of the slip in a numeric field of a remittance, zero-filled; refused, naming the field
// and the slip, when it holds anything but digits or more digits than the field.
QString numeroDoTitulo(const campos::Campo& campo, int largura, const TBolTitulo& titulo);

// The CPF or CNPJ of the beneficiary or of the payer as the numeric field takes it: its digits, the
// marks it may have been typed with (". - /" and blanks) left out.
QString inscricaoCedente(const TBolTitulo& titulo, int largura);
QString inscricaoSacado(const TBolTitulo& titulo, int largura);

// The payer's CEP, its digits filled with zeros on the right to eight.
QString cepSacado(const TBolTitulo& titulo);

// A layout's code for a value of the model (an occurrence, a species).
template <typename Enum> struct CodigoDoLayout
{
    Enum valor;
    const char16_t* codigo;
};

// The layout's code for the slip's occurrence; one the layout has no code for is refused, naming
// the slip ("Ocorrência inválida em remessa").
QString codigoDaOcorrencia(const TBolTitulo& titulo, std::span<const CodigoDoLayout<TTipoOcorrencia>> tabela);

// The layout's code for a species, or its code for all the others.
QString codigoDaEspecie(TEspecieDocumento especie, std::span<const CodigoDoLayout<TEspecieDocumento>> tabela,
                        QStringView outras);

// "A" accepted, "N" not.
QString aceite(const TBolTitulo& titulo);

// "O retorno está vazio. Não há dados para processar", of line 1.
RetornoInvalido retornoVazio();

// "Não há títulos para gerar remessa"
SlipError semTitulos();

// A record number cut to its field would repeat an earlier one: more slips than the layout can number
// are refused.
void conferirQuantidade(int quantidade, int maximo);

// The trailer of both CNAB 400 layouts: "9", blanks and the number of records of the file.
QString trailer400(int quantidadeTitulos);

// Payer's address line: street, number and complement.
QString enderecoSacado(const TBolTitulo& titulo);

} // namespace slip::cnab
