#pragma once

// The fields of return records and the checks a return passes as a whole before anything of it is
// taken; internal to the engine.
//
// A failure throws RetornoInvalido naming the line and the field. The readers check every line
// first and read afterwards, through the same field descriptions, so that what they read has
// already been found to be what the layout says.

#include "currency.h"
#include "slip_error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

namespace slip::cnab {

enum class Conteudo {
    Texto,           // any character the layouts allow
    Numero,          // digits only
    NumeroAparado,   // digits with blanks around them (the fields the layouts trim)
    NumeroOuBrancos, // digits, or blanks for a field the bank leaves empty
    Data6,           // ddmmyy; zeros for a date that has not happened
    Data8,           // ddmmyyyy; likewise
};

struct CampoRetorno
{
    int de; // positions from 1, both included
    int ate;
    Conteudo conteudo;
    const char16_t* nome;
};

// "registro header", "registro trailer"...: the name of a whole record in messages.
[[noreturn]] void recusarRegistro(int linha, const QString& registro, const QString& motivo);
[[noreturn]] void recusarCampo(int linha, const CampoRetorno& campo, const QString& motivo);

// How many lines the file has once the empty ones at its end (a last line break, an editor's
// blank lines) are left out.
qsizetype linhasUteis(const QStringList& linhas);

// The length of the record and its characters, then each field of `campos` by its content. A
// character that is not a printable one of the layouts (a control character, a NUL, what UTF-8
// becomes when read as Windows-1252) is named with the field that holds it.
void conferirRegistro(const QString& linha, int numero, int tamanho, std::span<const CampoRetorno> campos);

// A field that must hold an expected text (a record type, a bank code), or a checked numeric field
// that must hold an expected number (a sequence number, a count).
void conferirIgual(const QString& linha, int numero, const CampoRetorno& campo, QStringView esperado);
void conferirNumero(const QString& linha, int numero, const CampoRetorno& campo, qint64 esperado);

// What a checked field holds.
QString textoDoCampo(const QString& linha, const CampoRetorno& campo);
qint64 numeroDoCampo(const QString& linha, const CampoRetorno& campo);
Currency valorDoCampo(const QString& linha, const CampoRetorno& campo);
QDateTime dataDoCampo(const QString& linha, const CampoRetorno& campo);

} // namespace slip::cnab
