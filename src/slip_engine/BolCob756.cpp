#include "BolCob756.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

// Leading zeros go and come back with the zero fill; only other leading characters are lost.
QString cedenteSemZeros(const TBolTitulo& t)
{
    return Z(Campo{Ced(t).nome, RemoverZerosEsquerda(t.Cedente.CodigoCedente), true}, 6);
}

} // namespace

QString TBolBanco756::GetNomeBanco()
{
    return QStringLiteral("SICOOB");
}

QString TBolBanco756::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    const TBolCedente& cedente = ATitulo.Cedente;
    const QString s =
        Z(Ag(ATitulo), 4) + Z(Z(Ced(cedente), 9) + Z(exigido(DCed(cedente)), 1), 10) + Z(NN(ATitulo), 7);
    static constexpr int pesos[] = {3, 1, 9, 7};
    int soma = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        soma += valorDigito(s[i]) * pesos[i % 4];
    const int r = soma % 11;
    return QString::number(r <= 1 ? 0 : 11 - r);
}

QString TBolBanco756::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(Cart(ATitulo), 1) + Z(Ag(ATitulo), 4) + Z(Cart(ATitulo), 2) + cedenteSemZeros(ATitulo) +
           Z(exigido(DCed(ATitulo)), 1) + Z(NN(ATitulo), 7) + Z(CalcularDigitoNossoNumero(ATitulo), 1) +
           L0(exigido(Parcela(ATitulo)), 3);
}

void TBolBanco756::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente =
        Z(Ag(c), 4) + u'/' + cedenteSemZeros(ATitulo) + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(NN(ATitulo), 7);
    if (c.ImprimirDigitoBoleto == 1)
        ANossoNumero += u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 1);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
