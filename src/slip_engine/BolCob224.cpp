#include "BolCob224.h"

#include "BolCob212.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco224::GetNomeBanco()
{
    return QStringLiteral("BANCO FIBRA");
}

// Digit and free field follow bank 212.
QString TBolBanco224::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco212::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco224::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco212::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco224::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Ced(ATitulo), 9) + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(Ag(c), 4) + u'/' + Z(Cart(ATitulo), 3) + u'/' + Z(NN(ATitulo), 10) + u'-' +
                   CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = c.UsoBanco;
}

} // namespace slip
