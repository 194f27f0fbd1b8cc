#include "BolCob479.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco479::GetNomeBanco()
{
    return QStringLiteral("Bank Boston");
}

QString TBolBanco479::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(ATitulo.NossoNumero, 8), 9, false);
}

QString TBolBanco479::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(Ced(ATitulo), 9) + Z(NN(ATitulo), 14) + CalcularDigitoNossoNumero(ATitulo) + u'8';
}

void TBolBanco479::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = c.CodigoAgencia + u'/' + ATitulo.Cedente.CodigoCedente;
    ANossoNumero = B(NN(ATitulo), 14) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = L(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
