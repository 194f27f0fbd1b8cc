#include "platform/kit/identificacao.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kit {

namespace {

const QHash<QString, int>& codigos()
{
    static const QHash<QString, int> tabela = {
        {QStringLiteral("RO"), 11}, {QStringLiteral("AC"), 12}, {QStringLiteral("AM"), 13}, {QStringLiteral("RR"), 14},
        {QStringLiteral("PA"), 15}, {QStringLiteral("AP"), 16}, {QStringLiteral("TO"), 17}, {QStringLiteral("MA"), 21},
        {QStringLiteral("PI"), 22}, {QStringLiteral("CE"), 23}, {QStringLiteral("RN"), 24}, {QStringLiteral("PB"), 25},
        {QStringLiteral("PE"), 26}, {QStringLiteral("AL"), 27}, {QStringLiteral("SE"), 28}, {QStringLiteral("BA"), 29},
        {QStringLiteral("MG"), 31}, {QStringLiteral("ES"), 32}, {QStringLiteral("RJ"), 33}, {QStringLiteral("SP"), 35},
        {QStringLiteral("PR"), 41}, {QStringLiteral("SC"), 42}, {QStringLiteral("RS"), 43}, {QStringLiteral("MS"), 50},
        {QStringLiteral("MT"), 51}, {QStringLiteral("GO"), 52}, {QStringLiteral("DF"), 53},
    };
    return tabela;
}

} // namespace

QString somenteDigitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

int codigoUF(const QString& uf)
{
    return codigos().value(uf.trimmed().toUpper(), 0);
}

QString siglaUF(int cUF)
{
    return codigos().key(cUF);
}

std::optional<int> fusoDaUF(int cUF)
{
    switch (cUF) {
    case 12: // AC
        return -5 * 3600;
    case 11: // RO
    case 13: // AM
    case 14: // RR
    case 50: // MS
    case 51: // MT
        return -4 * 3600;
    default:
        return siglaUF(cUF).isEmpty() ? std::nullopt : std::optional<int>(-3 * 3600);
    }
}

int digitoChave(const QString& chave43)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool chaveBemFormada(const QString& chave)
{
    static const QRegularExpression formato(QStringLiteral("^[0-9]{44}$"));
    return formato.match(chave).hasMatch();
}

bool chaveValida(const QString& chave)
{
    return chaveBemFormada(chave) && digitoChave(chave.left(43)) == chave.right(1).toInt();
}

} // namespace kit
