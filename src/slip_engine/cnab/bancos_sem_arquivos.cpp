#include "bol_registro_bancos.h"
#include "slip_error.h"

namespace slip {

// Refusing, rather than answering false, tells the caller why no file came out.
void publicarSemArquivos(BankClass& classe, const SemArquivos& semArquivos)
{
    const QString codigo = semArquivos.codigo.isEmpty() ? classe.NomeClasse.right(3) : semArquivos.codigo;
    const QString nome = classe.GetNomeBanco();
    const QString remessa =
        QStringLiteral("Geração de arquivo remessa não está disponível para o banco %1 - %2")
            .arg(codigo, nome);
    const QString retorno =
        (semArquivos.retornoComoRemessa
             ? QStringLiteral("Processamento de arquivo remessa não está disponível para o banco %1 - %2")
             : QStringLiteral("Processamento de arquivo retorno não está disponível para o banco %1 - %2"))
            .arg(codigo, nome);
    classe.GerarRemessa = [remessa](TBolCobranca&, QStringList&) -> bool { throw SlipError(remessa); };
    classe.LerRetorno = [retorno](TBolCobranca&, const QStringList&) -> bool { throw SlipError(retorno); };
}

} // namespace slip
