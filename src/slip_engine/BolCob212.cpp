#include "BolCob212.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

QString baseDigito(const TBolTitulo& t)
{
    return Z(Ag(t), 4) + Z(Cart(t), 3) + Z(NN(t), 10);
}

} // namespace

QString TBolBanco212::GetNomeBanco()
{
    return QStringLiteral(" Banco Original S/A");
}

QString TBolBanco212::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo10(baseDigito(ATitulo));
}

QString TBolBanco212::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(Ag(ATitulo), 4) + Z(Cart(ATitulo), 3) + Z(Conv(ATitulo), 7) + Z(NN(ATitulo), 10) +
           Modulo10(baseDigito(ATitulo));
}

void TBolBanco212::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 5) + u'/' + Z(Ced(ATitulo), 8) + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(Ag(c), 4) + Z(DAg(c), 1) + u'/' + Z(Cart(ATitulo), 3) + u'/' + Z(NN(ATitulo), 10) +
                   u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
