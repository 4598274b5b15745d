/* The floor of any process: start, and end at once. */
int main(void)
{
    return 0;
}
