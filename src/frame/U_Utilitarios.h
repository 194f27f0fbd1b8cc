#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// Text and value routines that never touch the database. Positions count characters from 1.

struct PartesDataHora
{
    quint16 ano = 0;
    quint16 mes = 0;
    quint16 dia = 0;
    quint16 hora = 0;
    quint16 minuto = 0;
    quint16 segundo = 0;
    quint16 milissegundo = 0;
};

using DigestSHA1 = std::array<quint8, 20>;

QString SomenteNumeros(const QString& texto);
QString RepeteCaractere(QChar caractere, int quantidade);
// Trims the blank character only, not tabs or line breaks.
QString RemoveEspacos(const QString& texto);
// Pads on the left by tamanho minus the length of texto as given, then trims; never cuts.
QString AlinhaDireita(const QString& texto, int tamanho);
// An invalid valor leaves every part at zero.
void DecompoeDataHora(PartesDataHora& partes, const QDateTime& valor);
QString FormataNumero15(const QString& texto);
QString SubstituiCaractere(const QString& texto, QChar de, QChar para);
// Number of a text written with the decimal comma and optional thousands points; padrao when it
// is no number or the process does not use the decimal comma.
double ConverteDecimal(const QString& texto, double padrao);
// SHA-1 of the characters of texto, one byte each (the low byte of the character code).
DigestSHA1 CalculaSHA1(const QString& texto);
QString SHA1Hexadecimal(const DigestSHA1& digest);
// Standard Base64 with "=" padding.
QString Codifica6Bits(const QByteArray& dados);
QString Codifica6Bits(const DigestSHA1& dados);
QString RemoveTrecho(const QString& texto, int posicao, int quantidade);
