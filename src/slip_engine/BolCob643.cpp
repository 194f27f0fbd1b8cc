#include "BolCob643.h"

#include "BolCob212.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco643::GetNomeBanco()
{
    return QStringLiteral("Banco Pine S/A");
}

// Digit and free field follow bank 212.
QString TBolBanco643::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco212::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco643::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco212::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco643::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Ced(ATitulo), 7);
    // The check digit follows the number with no sign in between.
    ANossoNumero = Z(Ag(c), 4) + u'/' + Z(Cart(ATitulo), 3) + u'/' + Z(NN(ATitulo), 10) +
                   CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = c.UsoBanco;
}

} // namespace slip
