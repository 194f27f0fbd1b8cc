#include "BolCob604.h"

#include "BolCob212.h"
#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco604::GetNomeBanco()
{
    return QStringLiteral("BANCO INDUSTRIAL DO BRASIL");
}

// Digit and free field follow bank 212.
QString TBolBanco604::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return TBolBanco212::CalcularDigitoNossoNumero(ATitulo);
}

QString TBolBanco604::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return TBolBanco212::GetCampoLivreCodigoBarra(ATitulo);
}

void TBolBanco604::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + Z(DAg(c), 1) + u'/' + Z(Ced(ATitulo), 8) + Z(DCed(ATitulo), 1);
    ANossoNumero = Z(Ag(c), 4) + Z(DAg(c), 1) + u'/' + Z(Cart(ATitulo), 3) + u'/' + Z(NN(ATitulo), 10) +
                   u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
