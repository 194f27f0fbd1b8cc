#include "BolCob745.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco745::GetNomeBanco()
{
    return QStringLiteral("CITIBANK");
}

QString TBolBanco745::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(NN(ATitulo), 11), 9, false);
}

QString TBolBanco745::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return u'3' + Z(Cart(ATitulo), 3) + Z(Conv(ATitulo), 9) + Z(NN(ATitulo), 11) +
           CalcularDigitoNossoNumero(ATitulo);
}

void TBolBanco745::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Conv(ATitulo), 9);
    ANossoNumero = Z(NN(ATitulo), 10) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    if (ATitulo.EspecieDocumento == TEspecieDocumento::edDuplicataMercantil)
        AEspecieDocumento = QStringLiteral("DM");
    else if (ATitulo.EspecieDocumento == TEspecieDocumento::edDuplicataMercantialIndicacao)
        AEspecieDocumento = QStringLiteral("DMI");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
