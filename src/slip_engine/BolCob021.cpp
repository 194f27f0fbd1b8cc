#include "BolCob021.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

// Weights 2, 1, ... from the right; a product above 9 loses 9.
int luhn(QStringView digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        int produto = valorDigito(digitos[i]) * peso;
        if (produto > 9)
            produto -= 9;
        soma += produto;
        peso = peso == 2 ? 1 : 2;
    }
    const int r = soma % 10;
    return r == 0 ? 0 : 10 - r;
}

} // namespace

QString TBolBanco021::GetNomeBanco()
{
    return QStringLiteral("BANESTES");
}

QString TBolBanco021::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    const QString numero = Z(NN(ATitulo), 8);
    const QString d1 = Modulo11(numero, 9, false);
    return d1 + Modulo11(numero + d1, 10, false);
}

QString TBolBanco021::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    conferirPreenchido(Cta(c));
    conferirPreenchido(exigido(DCta(c)));
    const QString chave =
        Z(NN(ATitulo), 8) + Z((c.NumeroConta + c.DigitoConta).left(11), 11) + QStringLiteral("4021");
    int d1 = luhn(chave);
    // At most one value of d1 leaves remainder 1, so this ends after one raise.
    for (;;) {
        const int r = Modulo11(chave + QChar(u'0' + d1), 7, true).toInt();
        if (r != 1) {
            const int d2 = r == 0 ? 0 : 11 - r;
            return chave + QChar(u'0' + d1) + QChar(u'0' + d2);
        }
        d1 = (d1 + 1) % 10;
    }
}

void TBolBanco021::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente =
        Z(Ag(c), 4) + u'/' + Z(Ced(ATitulo), 11) + u'-' + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(NN(ATitulo), 8) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 2);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
