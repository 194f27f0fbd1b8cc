#include "BolCob275.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco275::GetNomeBanco()
{
    return QStringLiteral("Banco Real S.A.");
}

QString TBolBanco275::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    return Modulo10(Z(NN(ATitulo), 15) + Z(Ag(c), 4) + Z(Cta(c), 7));
}

QString TBolBanco275::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    return Z(Ag(c), 4) + Z(Cta(c), 7) + Z(exigido(DCta(c)), 1) + Z(NN(ATitulo), 13);
}

void TBolBanco275::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Cta(c), 7) + u'-' + c.DigitoConta;
    ANossoNumero = Z(NN(ATitulo), 15) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 1);
    AEspecieDocumento.clear();
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
