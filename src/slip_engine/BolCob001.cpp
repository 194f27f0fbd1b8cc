#include "BolCob001.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

// A seven-character agreement switches the bank to its 17-digit slip numbers.
bool convenioSeteDigitos(const TBolTitulo& t)
{
    return t.Cedente.CodigoConvenio.size() == 7;
}

QString numeroPeloConvenio(const TBolTitulo& t)
{
    return Z(NN(t), convenioSeteDigitos(t) ? 17 : 11);
}

} // namespace

QString TBolBanco001::GetNomeBanco()
{
    return QStringLiteral("Banco do Brasil SA");
}

QString TBolBanco001::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(numeroPeloConvenio(ATitulo), 9, false);
}

QString TBolBanco001::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    if (convenioSeteDigitos(ATitulo))
        return QStringLiteral("000000") + Z(NN(ATitulo), 17) + Z(Cart(ATitulo), 2);
    return Z(NN(ATitulo), 11) + Z(Ag(c), 4) + Z(Ced(ATitulo), 8) + Z(Cart(ATitulo), 2);
}

void TBolBanco001::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'-' + c.DigitoAgencia + u'/' + Z(Ced(ATitulo), 8) + u'-' +
                            ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = numeroPeloConvenio(ATitulo);
    if (c.ImprimirDigitoBoleto == 1)
        ANossoNumero += u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 2);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
