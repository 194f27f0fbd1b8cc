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

namespace {

// The check digit of the digits before it: weights from 2 upwards from the right, restarting after
// `pesoMaximo` (9 for access keys and CNPJ; never for a CPF).
int digitoModulo11(QStringView numeros, int pesoMaximo)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = numeros.size() - 1; i >= 0; --i) {
        soma += numeros.at(i).digitValue() * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool digitosConferem(const QString& numero, qsizetype tamanho, int pesoMaximo)
{
    static const QRegularExpression soDigitos(QStringLiteral("^[0-9]+$"));
    if (numero.size() != tamanho || !soDigitos.match(numero).hasMatch() || numero == QString(tamanho, numero.at(0)))
        return false;
    const QStringView n(numero);
    return digitoModulo11(n.left(tamanho - 2), pesoMaximo) == n.at(tamanho - 2).digitValue() &&
           digitoModulo11(n.left(tamanho - 1), pesoMaximo) == n.at(tamanho - 1).digitValue();
}

} // namespace

int digitoChave(const QString& chave43)
{
    return digitoModulo11(chave43, 9);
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

bool cnpjValido(const QString& cnpj)
{
    return digitosConferem(cnpj, 14, 9);
}

bool cpfValido(const QString& cpf)
{
    return digitosConferem(cpf, 11, 11);
}

} // namespace kit
